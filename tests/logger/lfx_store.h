#pragma once
// Module logger stores made by a test: sequences of records with their
// codes and interval, finished as a parsed file is (calendar times, newest
// first, extremes and scaling).

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "logger/LfxFile.h"
#include "logger/LoggerOstra.h"
#include "runtime/clock.h"

namespace lfx_store {

using kolv::LfxStore;
using kolv::LogSequence;

// One sequence: codes, interval in minutes, records (oldest first, Unix
// stamps) of one value per channel.
struct Seq {
    std::vector<int> codes;
    int interval;
    std::vector<std::pair<rt::time1900_t, std::vector<float>>> records;
};

inline LfxStore Store(const std::vector<Seq>& seqs) {
    LfxStore s;
    s.NumLogSeq = static_cast<int>(seqs.size());
    std::snprintf(s.DevName, sizeof s.DevName, "Hall 3");
    for (std::size_t n = 0; n < seqs.size(); ++n) {
        LogSequence& q = s.LS[n];
        q.Channels = static_cast<uint32_t>(seqs[n].codes.size());
        for (std::size_t j = 0; j < seqs[n].codes.size(); ++j) q.Codes[j] = static_cast<uint8_t>(seqs[n].codes[j]);
        q.Interval = static_cast<uint16_t>(seqs[n].interval);
        q.Records = static_cast<uint32_t>(seqs[n].records.size());
        q.FirstStamp = static_cast<uint32_t>(s.LogStamp.size());
        q.FirstValue = static_cast<uint32_t>(s.LogVal.size());
        for (const auto& [t, v] : seqs[n].records) {
            s.LogStamp.push_back(t - rt::kUnixTo1900);
            s.LogVal.insert(s.LogVal.end(), v.begin(), v.end());
        }
        if (!seqs[n].records.empty()) {
            q.StartStamp = seqs[n].records.front().first;
            q.StopStamp = seqs[n].records.back().first;
        }
    }
    kolv::FinishLoggerOstra(s);
    return s;
}

// Records every interval up to `newest`, channel j of record i (oldest
// first) = value(j, i).
inline Seq Day(std::vector<int> codes, int minutes, rt::time1900_t newest, int count, float (*value)(int j, int i)) {
    Seq q{std::move(codes), minutes, {}};
    for (int i = 0; i < count; ++i) {
        std::vector<float> v;
        for (std::size_t j = 0; j < q.codes.size(); ++j) v.push_back(value(static_cast<int>(j), i));
        q.records.push_back({newest - static_cast<rt::time1900_t>(count - 1 - i) * minutes * 60, v});
    }
    return q;
}

}  // namespace lfx_store
