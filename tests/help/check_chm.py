"""The compiled help files are real CHM files holding every page of their language."""
import pathlib, sys, unittest

PROJECT = pathlib.Path(sys.argv.pop(1))
SOURCES = pathlib.Path(__file__).resolve().parents[2] / "resources" / "help"
LANGS = {"deu": "D", "eng": "E", "ned": "N", "fra": "F"}


class CompiledHelp(unittest.TestCase):
    def check(self, chm: pathlib.Path, folder: str):
        data = chm.read_bytes()
        self.assertEqual(data[:4], b"ITSF", f"{chm} is not a compiled HTML help file")
        for page in sorted((SOURCES / folder).glob("*.html")):
            self.assertIn(("/" + page.name).encode(), data, f"{page.name} missing from {chm.name}")

    def test_every_language_has_its_file(self):
        for folder, code in LANGS.items():
            with self.subTest(folder=folder):
                self.check(PROJECT / "help" / f"Kolv_{code}.chm", folder)

    def test_fallback_beside_the_resource_file(self):
        self.check(PROJECT / "Kolv_E.chm", "eng")


if __name__ == "__main__":
    unittest.main()
