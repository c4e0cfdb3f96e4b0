/*
 * Holds the program's banner in German and English, its shell-mode counterpart and the usage text
 * in both languages, as plain strings to compare output with. Blanks, line breaks and spelling are
 * data here, so reformatting or correcting a text changes what it matches. The usage texts are raw
 * strings: they begin right behind the opening parenthesis without a line break, end with one, and
 * must not contain a closing parenthesis followed directly by a quotation mark, which would end
 * the literal. The variables are inline, so the files that include the header share one object for
 * each.
 */
#pragma once

#include <string>

namespace qx::testing {

// Console texts that many end-to-end cases share, written out by hand.

inline const std::string banner_de =
    "\nBinaerer Dateisplitter V2.00g(DOS_8.3_Dateinamen)/VORNIK (20000310)\n\n";
// Built like banner_de: a line break in front, the banner line, then an empty line, so that a text
// appended to it starts on a line of its own. Version and date stand in both banners and again in
// banner_shell, so a new version means changing three strings.
inline const std::string banner_en =
    "\nBinary file splitter V2.00g(DOS_8.3_filenames)/VORNIK (20000310)\n\n";
// Three message lines, numbered 400, 402 and 404, with the version written without the V of the
// other banners. The 402 line ends in a blank with no text behind it; trimming that blank would
// change the string. Each line starts with "[QX]:", the prefix that shell_messages looks for,
// which reads this text as 400, 402, 404.
inline const std::string banner_shell =
    "[QX]:400 2.00g\n[QX]:402 \n[QX]:404 20000310\n";

// The usage texts line by line, with 30000 in place of the default size.
inline const std::string usage_de =
    R"(Benutzung:  qx Dateiname [-Splitparameter] [Optionen]

Beispiele:

  qx test.exe         Datei in Teile von ungefaer 30000 Bytes zerteilen.
  qx test.exe -5      In 5 Teile gleicher Groesse zerteilen.
  qx test.exe -50000  Teile von 50000 Bytes Laenge erzeugen.
  qx test.exe -1      Garnicht aufteilen; nur #BIN#-Header hinzufuegen.
  qx test.b01         QX-Teile wieder zu 'test.exe' zusammenfuegen.

Optionen:

  -b           #BIN#-Header zu jedem Teil hinzufuegen.
  -ll          LF als Zeilentrenner bei Optionen b/s*/sf*/u* verwenden.
  -lc          Wie -ll, aber CRLF verwenden.
  -nd          Datei-Datum/Uhrzeit nicht wiederherstellen.
  -o           Altes QX-Format beim Zerteilen verwenden (vor QX 2.0)
  -q           Stiller Modus. Keine Bildschirmausgaben.
  -r Bereich   Erzeuge nur Teile im angegebenen Bereich (hexadezimal!),
               z.B. -r 9-f,3C-,-4,2 etc. Mehrfachbereiche zulaessig.
  -p Anzahl    Dazu Anzahl (1-64) Wiederherstellungsteile name.r01... erzeugen.
  -pr Bereich  Mit -p: nur diese Wiederherstellungsteile (hexadezimal!)
               erzeugen, Datenteile nur mit -r.
  -s "s ibm @dl #0"  Sendekommando angeben (-s2: Befehl 2-zeilig senden).
  -sf Datei    Wie -s, aber lese Sendebefehl aus 'Datei'. Max 512 Zeichen.
               -sfl: Zeilentrenner = LF, -sfc: CRLF, Standard: CR
  -sh          Shell-Modus.
  -t           Zusammengefuegte Datei in gleiches Dir wie Split-Teile.
  -u           Alle erzeugten Dateien in gemeinsame Upload-Dateien schreiben.
  -u name.ext  Name und/oder Pfad der Upload-Datei definieren.
               Beim Zusammenfuegen: alternativen Namen und/oder Pfad fuer
               fertig zusammengefuegte Datei definieren.
  -u2          Separate Upload-Dateien pro Teil erzeugen.
  -u2 name.ext Name und/oder Pfad separater Upload-Dateien definieren.
  -+           Diese Option nur verwenden, wenn das empfangende Terminal
               Probleme mit direkt aufeinanderfolgenden BIN-Dateien hat!

HINWEIS: Bei Verwendung von -b, -u* oder -s*, rein binaer einspielen,
         nicht per AUTOBIN/BOXBIN!!!

Grenzen:   00h < Teile < FFh    4999 < Teilegroesse < 2147483647 Bytes

QX loescht nicht mehr benoetigte Dateien nach dem Zusammenfuegen!
QX ueberschreibt immer gnadenlos!
* Define environment variable QX_G to make QX speak English! *
)";

// Lists the options in the same order as usage_de, though columns and line breaks differ, so a
// changed option has to be carried over to both by hand. The last line is German on purpose, as
// the last line of usage_de is English: each tells a reader of the other language how to switch
// with QX_G.
inline const std::string usage_en =
    R"(Usage:    qx filename [-splitparm] [options]

Examples: qx test.exe         Split into parts of ROUGHLY 30000 bytes.
          qx test.exe -5      Split into 5 parts of equal size.
          qx test.exe -50000  Split into parts of 50000 bytes.
          qx test.exe -1      Don't split at all, just add #BIN# header.
          qx test.b01         Combine parts of 'test'.

Options:  -b           Add #BIN# headers to each part.
          -ll          Use LF as line seperator with b/s*/sf*/u* options.
          -lc          Same as -ll, but use CRLF.
          -nd          Do not restore file date.
          -o           Produce old style QX files (before v2.0).
          -q           Quiet mode. No screen output.
          -r range     Create only parts specified by range (HEX!),
                       e.g. -r 9-f,3C-,-4,2 etc. Multiple ranges allowed.
          -p count     Also create count (1-64) recovery parts name.r01...
          -pr range    With -p: create only these recovery parts (HEX!),
                       and data parts only with -r.
          -s "s ibm @dl #0"  Specify send command (-s2: two line send).
          -sf file     Same as -s, but read from 'file'. Max 512 chars.
                       -sfl: Lineseperator = LF, -sfc: CRLF, default: CR
          -sh          Shell mode.
          -t           Write combined file to same dir as split parts.
          -u           Write output to single upload file.
          -u name.ext  Define name and/or path of upload file.
                       When combining, define alternate name and/or path
                       of recombined file.
          -u2          Write output to seperate upload files.
          -u2 name.ext Define name and/or path of seperate upload files.
          -+           Use this option only when receiving terminal has
                       problems with back-to-back BIN-files!

NOTE: When using -b, -u* or -s*, use PURE binary upload, not AUTOBIN!
Limits:   00h < parts < FFh    4999 < size of parts < 2147483647 Bytes
QX will automatically erase the split parts after combining!
QX always overwrites mercilessly!
* Damit QX deutsch spricht, entferne Umgebungsvariable QX_G! *
)";

}  // namespace qx::testing
