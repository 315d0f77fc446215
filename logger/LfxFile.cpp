/*
 * Decodes a logger file made of nested BER-style elements (identifier, length, contents) into an
 * LfxStore. ParseLfx runs one LfxReader over the top element: ParseFile reads the headers and
 * calls itself for constructed elements, while StoreVal takes the contents of primitive ones. All
 * of them advance the shared position pos. Stamps and values of all sequences go into two common
 * arrays, and each sequence keeps its start indexes there. A sequence must therefore be opened
 * before its codes, interval, stamps or values arrive, and Finish must run last to settle the
 * record counts.
 */
#include "logger/LfxFile.h"

#include <algorithm>
#include <cstring>

namespace kolv {

namespace {

// What one element turned out to be.
enum class Got { Failure, EndOfContents, BadEnd, Element };

// Keeps a pointer into the bytes and a reference to the store, so both must outlive it. It does
// not clear the store, which has to come without sequences.
class LfxReader {
public:
    LfxReader(const std::string& bytes, LfxStore& store)
        : b(reinterpret_cast<const unsigned char*>(bytes.data())), n(bytes.size()), s(store) {
        // A stamp or value takes at least six octets (identifier, length, four of contents), so n
        // / 6 is enough for either array and neither has to grow.
        s.LogStamp.reserve(n / 6);
        s.LogVal.reserve(n / 6);
    }

    std::size_t pos = 0;  // octets read so far (the Part's count)

    // One element from pos on; constructed ones with everything inside.
    Got ParseFile(int depth) {
        // Bounds the recursion, however deeply the input nests.
        if (depth > LfxMaxDepth) return Got::Failure;
        unsigned id = 0, tag = 0, v = 0;
        if (!octet(id)) return Got::Failure;
        // Two zero octets close an element of open length. A zero followed by something else is
        // kept apart as BadEnd, which matters only at the top level: a wrapper of known length
        // rejects both, and one of open length ends on either.
        if (id == 0x00) {
            if (!octet(v)) return Got::Failure;
            return v == 0x00 ? Got::EndOfContents : Got::BadEnd;
        }
        tag = id & 0x1F;
        if (tag == 0x1F) {
            if (!octet(v)) return Got::Failure;
            tag = v & 0x7F;
        }
        std::size_t length = 0;
        if (!octet(v)) return Got::Failure;
        if (v < 0x80) {
            length = v;
        } else {
            // The low bits count the length octets that follow, highest first: 0x82 0x01 0x2C
            // gives 300. With 0x80 none follow and the length stays 0, which is handled below as
            // open.
            const unsigned k = v & 0x7F;
            if (k > 4) return Got::Failure;
            for (unsigned i = 0; i < k; ++i) {
                unsigned o = 0;
                if (!octet(o)) return Got::Failure;
                length = (length << 8) | o;
            }
        }
        const bool constructed = (id & 0x20) != 0;
        // Written as a subtraction because pos never exceeds n, so nothing can wrap. StoreVal and
        // DeviceName read their blocks without a further check and rely on this one.
        if (length > 0 && length > n - pos) return Got::Failure;
        if (length > 0 && constructed) {
            // A record wrapper: its children fill exactly its length.
            const std::size_t end = pos + length;
            ++Entry;
            while (pos < end) {
                // A child is checked only against the end of the data, so one that runs past its
                // wrapper is caught here.
                if (ParseFile(depth + 1) != Got::Element || pos > end) return Got::Failure;
            }
            return Got::Element;
        }
        if (length > 0) return StoreVal(id, tag, static_cast<long long>(length));
        if (constructed) {
            if (tag == 3 && !OpenSequence()) return Got::Failure;
            // Ends at the closing mark, or with a failure when the data run out. Element is
            // returned so that the enclosing level carries on.
            for (;;) {
                const Got g = ParseFile(depth + 1);
                if (g == Got::Failure) return Got::Failure;
                if (g != Got::Element) return Got::Element;
            }
        }
        return StoreVal(id, tag, -1);
    }

    // After the top element: every sequence's record count kept within the
    // values stored for it.
    void Finish() {
        // The last sequence has no successor to close it, and its end is needed in the loop below.
        CloseSequence();
        for (int k = 0; k < s.NumLogSeq; ++k) {
            LogSequence& q = s.LS[k];
            const std::uint32_t values = valEnd[k] - q.FirstValue;
            // Records counts stamps, and a stamp may lack some of its values: 10 stamps and 28
            // values on 3 channels leave 9 records.
            if (q.Channels > 0) q.Records = std::min<std::uint32_t>(q.Records, values / q.Channels);
        }
    }

private:
    const unsigned char* b;
    std::size_t n;
    LfxStore& s;
    // 1 from the start of a sequence until its first stamp.
    int first_timestamp = 0;
    int Entry = -1;  // record wrappers since the last sequence start, minus one
    // Size of LogVal when each sequence was closed, which is where its values end.
    std::uint32_t valEnd[LfxMaxSequences] = {};

    bool octet(unsigned& v) {
        if (pos >= n) return false;
        v = b[pos++];
        return true;
    }

    LogSequence* Current() { return s.NumLogSeq > 0 ? &s.LS[s.NumLogSeq - 1] : nullptr; }

    void CloseSequence() {
        if (s.NumLogSeq > 0) valEnd[s.NumLogSeq - 1] = static_cast<std::uint32_t>(s.LogVal.size());
    }

    // Both forms of the sequence start: a fresh sequence whose first stamp
    // sets its indexes and start time.
    bool OpenSequence() {
        if (s.NumLogSeq >= LfxMaxSequences) return false;
        // Must come before the count goes up, since it records the end of the sequence that is
        // still current.
        CloseSequence();
        ++s.NumLogSeq;
        LogSequence& q = s.LS[s.NumLogSeq - 1];
        q = LogSequence{};
        q.FirstStamp = static_cast<std::uint32_t>(s.LogStamp.size());
        q.FirstValue = static_cast<std::uint32_t>(s.LogVal.size());
        first_timestamp = 1;
        Entry = -1;
        return true;
    }

    // The contents of one primitive element; length -1 stands for length 0.
    Got StoreVal(unsigned identifier, unsigned tag, long long length) {
        const std::size_t take = length < 0 ? 0 : static_cast<std::size_t>(length);
        // The top two bits are the class: 1 is application, 2 context-specific.
        const unsigned cls = identifier >> 6;
        if (cls == 1) {
            switch (tag) {
            case 1:
                // A longer identifier is cut to the array, but pos still moves over all of it so
                // that the next element is found.
                std::memcpy(s.DevID, b + pos, std::min<std::size_t>(take, LfxDevIdSize));
                pos += take;
                return Got::Element;
            case 2: return DeviceName(length);
            case 3:
                pos += take;
                return OpenSequence() ? Got::Element : Got::Failure;
            case 4: {
                LogSequence* q = Current();
                // Tested before the copy, which writes one code per channel into a fixed array.
                if (!q || take > LfxMaxChannels) return Got::Failure;
                std::memcpy(q->Codes, b + pos, take);
                q->Channels = static_cast<std::uint32_t>(take);
                pos += take;
                return Got::Element;
            }
            case 5: {
                LogSequence* q = Current();
                if (!q) return Got::Failure;
                if (take > 0) q->Interval = b[pos];
                pos += take;
                return Got::Element;
            }
            default: break;
            }
        } else if (cls == 2) {
            LogSequence* q = Current();
            if (!q || take != 4) return Got::Failure;
            // Lowest octet first, whatever the byte order of the machine: 10 01 00 00 (hex) is
            // 272.
            const std::uint32_t raw = static_cast<std::uint32_t>(b[pos]) | static_cast<std::uint32_t>(b[pos + 1]) << 8 |
                                      static_cast<std::uint32_t>(b[pos + 2]) << 16 |
                                      static_cast<std::uint32_t>(b[pos + 3]) << 24;
            pos += 4;
            // Within this class 0x80 marks a time stamp; any other identifier is a measured value.
            if (identifier == 0x80) {
                const rt::time1900_t at = static_cast<rt::time1900_t>(raw) + rt::kUnixTo1900;
                if (first_timestamp) {
                    // The indexes are set again at the first stamp, so values that came before it
                    // do not count as the sequence's.
                    q->FirstValue = static_cast<std::uint32_t>(s.LogVal.size());
                    q->FirstStamp = static_cast<std::uint32_t>(s.LogStamp.size());
                    q->StartStamp = at;
                    first_timestamp = 0;
                }
                q->StopStamp = at;
                s.LogStamp.push_back(raw);
                ++q->Records;
            } else {
                float f;
                // Copies the bit pattern; a cast would convert the integer's value instead.
                std::memcpy(&f, &raw, 4);
                s.LogVal.push_back(f);
            }
            return Got::Element;
        }
        // Not stored: its contents are passed over.
        pos += take;
        return Got::Element;
    }

    // With a definite length that many octets; with length 0 the octets up
    // to and including a 0x00, then the marker's second octet. At most 51
    // characters are kept.
    Got DeviceName(long long length) {
        std::string name;
        if (length >= 0) {
            name.assign(reinterpret_cast<const char*>(b + pos), static_cast<std::size_t>(length));
            pos += static_cast<std::size_t>(length);
        } else {
            unsigned c = 0;
            for (;;) {
                if (!octet(c)) return Got::Failure;
                if (c == 0) break;
                name.push_back(static_cast<char>(c));
            }
            if (!octet(c)) return Got::Failure;
        }
        // Without a zero in the name, find gives the largest size and the length limit applies.
        name = name.substr(0, std::min(name.find('\0'), static_cast<std::size_t>(LfxDevNameSize - 1)));
        // Clearing first ends the name with a zero and removes the tail of a longer earlier one.
        std::memset(s.DevName, 0, sizeof s.DevName);
        std::memcpy(s.DevName, name.data(), name.size());
        return Got::Element;
    }
};

}  // namespace

int ParseLfx(const std::string& bytes, LfxStore& out) {
    LfxReader r(bytes, out);
    const Got g = r.ParseFile(0);
    // Runs after a failure too, so the sequences read up to then have matching counts.
    r.Finish();
    switch (g) {
    case Got::Failure: return LfxReadFailure;
    case Got::EndOfContents: return LfxEndOfContents;
    case Got::BadEnd: return LfxBadEnd;
    case Got::Element: break;
    }
    // Success gives the octets read, capped to fit an int. Anything behind the top element is not
    // read and not counted.
    return static_cast<int>(std::min<std::size_t>(r.pos, 0x7FFFFFFF));
}

}  // namespace kolv
