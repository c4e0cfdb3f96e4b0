#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

const std::string german_banner =
    "\nBinaerer Dateisplitter V2.00g(DOS_8.3_Dateinamen)/VORNIK (20000310)\n\n";
const std::string english_banner =
    "\nBinary file splitter V2.00g(DOS_8.3_filenames)/VORNIK (20000310)\n\n";

const std::string german_usage =
    "Benutzung:  qx Dateiname [-Splitparameter] [Optionen]\n"
    "\n"
    "Beispiele:\n"
    "\n"
    "  qx test.exe         Datei in Teile von ungefaer 30000 Bytes zerteilen.\n"
    "  qx test.exe -5      In 5 Teile gleicher Groesse zerteilen.\n"
    "  qx test.exe -50000  Teile von 50000 Bytes Laenge erzeugen.\n"
    "  qx test.exe -1      Garnicht aufteilen; nur #BIN#-Header hinzufuegen.\n"
    "  qx test.b01         QX-Teile wieder zu 'test.exe' zusammenfuegen.\n"
    "\n"
    "Optionen:\n"
    "\n"
    "  -b           #BIN#-Header zu jedem Teil hinzufuegen.\n"
    "  -ll          LF als Zeilentrenner bei Optionen b/s*/sf*/u* verwenden.\n"
    "  -lc          Wie -ll, aber CRLF verwenden.\n"
    "  -nd          Datei-Datum/Uhrzeit nicht wiederherstellen.\n"
    "  -o           Altes QX-Format beim Zerteilen verwenden (vor QX 2.0)\n"
    "  -q           Stiller Modus. Keine Bildschirmausgaben.\n"
    "  -r Bereich   Erzeuge nur Teile im angegebenen Bereich (hexadezimal!),\n"
    "               z.B. -r 9-f,3C-,-4,2 etc. Mehrfachbereiche zulaessig.\n"
    "  -s \"s ibm @dl #0\"  Sendekommando angeben (-s2: Befehl 2-zeilig "
    "senden).\n"
    "  -sf Datei    Wie -s, aber lese Sendebefehl aus 'Datei'. Max 512 "
    "Zeichen.\n"
    "               -sfl: Zeilentrenner = LF, -sfc: CRLF, Standard: CR\n"
    "  -sh          Shell-Modus.\n"
    "  -t           Zusammengefuegte Datei in gleiches Dir wie Split-Teile.\n"
    "  -u           Alle erzeugten Dateien in gemeinsame Upload-Dateien "
    "schreiben.\n"
    "  -u name.ext  Name und/oder Pfad der Upload-Datei definieren.\n"
    "               Beim Zusammenfuegen: alternativen Namen und/oder Pfad "
    "fuer\n"
    "               fertig zusammengefuegte Datei definieren.\n"
    "  -u2          Separate Upload-Dateien pro Teil erzeugen.\n"
    "  -u2 name.ext Name und/oder Pfad separater Upload-Dateien definieren.\n"
    "  -+           Diese Option nur verwenden, wenn das empfangende Terminal\n"
    "               Probleme mit direkt aufeinanderfolgenden BIN-Dateien hat!\n"
    "\n"
    "HINWEIS: Bei Verwendung von -b, -u* oder -s*, rein binaer einspielen,\n"
    "         nicht per AUTOBIN/BOXBIN!!!\n"
    "\n"
    "Grenzen:   00h < Teile < FFh    4999 < Teilegroesse < 2147483647 Bytes\n"
    "\n"
    "QX loescht nicht mehr benoetigte Dateien nach dem Zusammenfuegen!\n"
    "QX ueberschreibt immer gnadenlos!\n"
    "* Define environment variable QX_G to make QX speak English! *\n";

const std::string english_usage =
    "Usage:    qx filename [-splitparm] [options]\n"
    "\n"
    "Examples: qx test.exe         Split into parts of ROUGHLY 30000 bytes.\n"
    "          qx test.exe -5      Split into 5 parts of equal size.\n"
    "          qx test.exe -50000  Split into parts of 50000 bytes.\n"
    "          qx test.exe -1      Don't split at all, just add #BIN# header.\n"
    "          qx test.b01         Combine parts of 'test'.\n"
    "\n"
    "Options:  -b           Add #BIN# headers to each part.\n"
    "          -ll          Use LF as line seperator with b/s*/sf*/u* "
    "options.\n"
    "          -lc          Same as -ll, but use CRLF.\n"
    "          -nd          Do not restore file date.\n"
    "          -o           Produce old style QX files (before v2.0).\n"
    "          -q           Quiet mode. No screen output.\n"
    "          -r range     Create only parts specified by range (HEX!),\n"
    "                       e.g. -r 9-f,3C-,-4,2 etc. Multiple ranges "
    "allowed.\n"
    "          -s \"s ibm @dl #0\"  Specify send command (-s2: two line "
    "send).\n"
    "          -sf file     Same as -s, but read from 'file'. Max 512 chars.\n"
    "                       -sfl: Lineseperator = LF, -sfc: CRLF, default: CR\n"
    "          -sh          Shell mode.\n"
    "          -t           Write combined file to same dir as split parts.\n"
    "          -u           Write output to single upload file.\n"
    "          -u name.ext  Define name and/or path of upload file.\n"
    "                       When combining, define alternate name and/or path\n"
    "                       of recombined file.\n"
    "          -u2          Write output to seperate upload files.\n"
    "          -u2 name.ext Define name and/or path of seperate upload files.\n"
    "          -+           Use this option only when receiving terminal has\n"
    "                       problems with back-to-back BIN-files!\n"
    "\n"
    "NOTE: When using -b, -u* or -s*, use PURE binary upload, not AUTOBIN!\n"
    "Limits:   00h < parts < FFh    4999 < size of parts < 2147483647 Bytes\n"
    "QX will automatically erase the split parts after combining!\n"
    "QX always overwrites mercilessly!\n"
    "* Damit QX deutsch spricht, entferne Umgebungsvariable QX_G! *\n";

const std::string shell_banner =
    "[QX]:400 2.00g\n"
    "[QX]:402 \n"
    "[QX]:404 20000310\n";

std::vector<std::string> too_many() {
  std::vector<std::string> args{"file", "-q", "-sh"};
  args.resize(15, "-b");
  return args;
}

struct run_case {
  std::string what;
  std::vector<std::string> args;
  std::optional<std::string> qx_g;  // the value of QX_G, when defined
  std::string output;
  int exit_code;
};

const run_case cases[] = {
    {"no arguments", {}, {}, german_banner + german_usage, 11},
    {"no arguments, English", {}, "en", english_banner + english_usage, 11},
    {"QX_G defined but empty", {}, "", english_banner + english_usage, 11},
    {"15 arguments, -q and -sh unread",
     too_many(),
     {},
     german_banner + "Zuviele Kommandozeilenparameter!\n\n" + german_usage,
     9},
    {"15 arguments, English", too_many(), "1",
     english_banner + "Too many command line parms!\n\n" + english_usage, 9},
    {"stray word before -q",
     {"file", "-b", "stray", "-q"},
     {},
     german_banner + "Syntax Fehler!\n\n" + german_usage,
     10},
    {"stray word before -q, English",
     {"file", "stray", "-q"},
     "",
     english_banner + "Syntax error!\n\n" + english_usage,
     10},
    {"stray word behind -q", {"file", "-q", "stray"}, {}, "", 10},
    {"syntax error in shell mode",
     {"file", "-sh", "stray"},
     {},
     shell_banner + "[QX]:301 \n[QX]:302 \n[QX]:0 10\n\n",
     10},
    {"shell mode ignores -q",
     {"file", "-Q", "-SH", "-u", "-r", "-4", "stray"},
     "",
     shell_banner + "[QX]:301 \n[QX]:302 \n[QX]:0 10\n\n",
     10},
    {"missing file in quiet mode", {"missing.dat", "-q"}, {}, "", 1},
};

TEST(UsageRun, InProcess) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    testing::run_result got =
        testing::run_in_process(c.args, c.qx_g.has_value());
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(UsageRun, RealProgram) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_dir dir;
    std::map<std::string, std::string> env;
    if (c.qx_g) env["QX_G"] = *c.qx_g;
    testing::run_result got = testing::run_binary(c.args, env);
    EXPECT_EQ(c.output, got.output);
    EXPECT_EQ(c.exit_code, got.exit_code);
  }
}

TEST(UsageRun, EnvironmentNameIsUpperCase) {
  testing::scratch_dir dir;
  testing::run_result got = testing::run_binary({}, {{"qx_g", ""}});
  EXPECT_EQ(german_banner + german_usage, got.output);
  EXPECT_EQ(11, got.exit_code);
}

}  // namespace
}  // namespace qx
