/*
 * Keeps the numbered messages in German and English, each with its shell-mode line, and finds one
 * by its number. Both languages draw on the same arguments in the same order, so a change to the
 * "%s" places in one text has to be made in the other and in the argument count. The shell line
 * picks its arguments by digit: message 13 takes "13", the hexadecimal count and the size, and
 * skips the decimal count. Some texts are fragments: 16 opens a quotation mark that 17 or 18
 * closes. Message 302 has a "%ld" for the default size, which its count of 0 leaves out.
 */
#include "common/catalogue.h"

#include <algorithm>
#include <iterator>

namespace qx {
namespace {

// clang-format off
constexpr catalogue_entry catalogue[] = {
    {0, "",
     "",
     0, "%s\n", "1"},
    {5, "\nKann \"%s\" nicht finden.\n",
     "\nCannot find \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {6, "\nKann Kopfdatei \"%s\" nicht finden.\n",
     "\nCannot find headerfile \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {7, "\nEs lohnt nicht, eine Datei von %s aufzuteilen!\n",
     "\nNot economical to split a file %s bytes long!\n",
     1, "%s\n", "1"},
    {8, "\nSplitgroesse uebersteigt Dateigroesse der ungeteilten Datei!\n",
     "\nSplitsize is larger than filelength!\n",
     0, "\n", ""},
    {9, "\nAngeforderte Teilnummer hoeher als Gesamtzahl Teile!",
     "\nRequested part number is higher than total part count!",
     0, "\n", ""},
    {10, "\nTeile waeren nur %s Bytes gross - das ist ein wenig klein!\n",
     "\nParts would be %s bytes - that's a bit small!\n",
     1, "%s\n", "1"},
    {11, "Zerteile \"%s\" ",
     "Splitting \"%s\" ",
     1, "\"%s\"\n", "1"},
    {12, "\n",
     "\n",
     0, "\n", ""},
    {13, "in %s (dez %s) Teile zu %s Bytes\n\n",
     "into %s (dec %s) parts of %s bytes\n\n",
     3, "%s %s\n", "13"},
    {14, "\nErzeuge nur die gewuenschten Teile.",
     "\nCreating only specified parts.",
     0, "\n", ""},
    {15, "\nKann \"%s\" nicht erzeugen.\n",
     "\nCannot create \"%s\".\n",
     1, "\"%s\"\n", "1"},
    {16, "\nUpload-Datei \"",
     "\nCreated uploadfile \"",
     0, "\n", ""},
    {17, "%s\" erzeugt.\n",
     "%s\"\n",
     1, "\"%s\"\n", "1"},
    {18, "%s.upl\" erzeugt.\n",
     "%s.upl\"\n",
     1, "\"%s.upl\"\n", "1"},
    {19, "\n\nFertig.\n",
     "\n\nDone.\n",
     0, "\n", ""},
    {20, "\nWichtiger Hinweis:\n\nDie erzeugte(n) Datei(en) rein binaer einspielen (also ohne AUTOBIN/BOXBIN),\nda die #BIN#-Header bereits enthalten sind!\n\n",
     "\nImportant note:\n\nUse pure binary send for these files, because #BIN# headers\nare already included!\n\n",
     0, "\n", ""},
    {21, "\nDatei zu gross: %s Bytes (hoechstens 2147483647)!\n",
     "\nFile too large: %s bytes (at most 2147483647)!\n",
     1, "%s\n", "1"},
    {22, "\n\"%s\" ist selbst ein Teil. Zusammensetzen mit: qx %s\n",
     "\n\"%s\" is itself a part. To rebuild the file: qx %s\n",
     2, "\"%s\" \"%s\"\n", "12"},
    {23, "\n%s Teil(e) aus Wiederherstellungsteilen neu erzeugt.\n",
     "\n%s part(s) rebuilt from recovery parts.\n",
     1, "%s\n", "1"},
    {24, "\nEs fehlen noch %s Teil(e): aufgefuehrte Teile oder Wiederherstellungsteile %s\n(der Absender erzeugt sie mit: %s).\n",
     "\n%s more part(s) needed: listed parts, or recovery parts %s\n(the sender makes them with: %s).\n",
     3, "%s %s\n", "12"},
    {25, "\nUnzulaessige Zahl von Wiederherstellungsteilen: -p nimmt 1 bis %s\n(hoechstens 64 und nicht mehr als Teile), -pr nur zusammen mit -p!\n",
     "\nRecovery count not allowed: -p takes 1 to %s\n(at most 64 and no more than the parts), -pr only together with -p!\n",
     1, "%s\n", "1"},
    {26, "\nWiederherstellungsteile gibt es nur zu Teilen im neuen Format\n(nicht mit -o und nicht fuer die ganze Datei)!\n",
     "\nRecovery parts need new-style parts\n(not with -o, nor for the whole file)!\n",
     0, "\n", ""},
    {27, "\n%s Wiederherstellungsteil(e) zu %s Bytes erzeugt.",
     "\nCreated %s recovery part(s) of %s bytes.",
     2, "%s %s\n", "12"},
    {28, "\n\"%s\" ist defekt: geloescht.\n",
     "\n\"%s\" is damaged: erased.\n",
     1, "\"%s\"\n", "1"},
    {29, "\n\"%s\" ist defekt: behalten.\n",
     "\n\"%s\" is damaged: kept.\n",
     1, "\"%s\"\n", "1"},
    {30, "\n\"%s\" gehoert zu einer anderen Datei: behalten.\n",
     "\n\"%s\" is of another file: kept.\n",
     1, "\"%s\"\n", "1"},
    {31, "\n\"%s\" kann nicht gelesen werden: behalten.\n",
     "\n\"%s\" cannot be read: kept.\n",
     1, "\"%s\"\n", "1"},
    {32, "\n\"%s\" ist \"%s\" des Satzes: als solches verwendet.\n",
     "\n\"%s\" is \"%s\" of the set: used as such.\n",
     2, "\"%s\" \"%s\"\n", "12"},
    {33, "\n\"%s\" ist kein Teil: behalten.\n",
     "\n\"%s\" is no part: kept.\n",
     1, "\"%s\"\n", "1"},
    {34, "\nDas Verzeichnis \"%s\" kann nicht gelesen werden:\nDateien des Satzes in anderer Schreibweise wurden nicht gesucht.\n",
     "\nThe folder \"%s\" cannot be listed:\nfiles of the set under other spellings were not looked for.\n",
     1, "\"%s\"\n", "1"},
    {35, "\nEs fehlen noch %s Teil(e): aufgefuehrte Teile.\n",
     "\n%s more part(s) needed: listed parts.\n",
     1, "%s\n", "1"},
    {100, "\nKann \"%s\" nicht finden.\n",
     "\nCannot find \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {101, "\n'%s' ist keine QX-Datei. Verarbeitung abgebrochen!\n",
     "\n'%s' is not a QX file. Can't continue!\n",
     1, "\"%s\"\n", "1"},
    {104, "\n'%s' ist wahrscheinlich keine QX-Datei. Verarbeitung abgebrochen!\n",
     "\n'%s' is probably not a QX file. Can't continue!\n",
     1, "\n", ""},
    {105, "\n'%s' hat einen defekten Header. Verarbeitung abgebrochen!\n",
     "\n'%s' has a corrupted header. Can't continue!\n",
     1, "\"%s\"\n", "1"},
    {106, "\nKann temporaere Ausgabedatei \"%s\" nicht erzeugen.\n",
     "\nCannot create temporary output file \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {107, "Setze \"%s\" wieder zusammen.\n",
     "Recombining \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {108, "\nFataler Fehler! Gesamt-32Bit-CRC stimmt nicht!\nDieser Fehler wird wahrscheinlich durch QX selbst verursacht.\nBitte Meldung mit genauer Beschreibung an VORNIK. Danke!\n",
     "\nFatal! Overall 32bit-CRC incorrect!\nThis error is likely to be caused by QX itself.\nPlease report this error with exact description to VORNIK. Tnx!\n",
     0, "\n", ""},
    {109, "\n\n\"%s\" (%s Bytes) erfolgreich zusammengesetzt!\n\nFertig.\n",
     "\n\n\"%s\" (%s Bytes) successfully recombined!\n\nDone.\n",
     2, "\"%s\" %s\n", "12"},
    {110, "\n\n\"%s\" konnte nicht erstellt werden.\n\nDie folgenden Teile fehlen, oder haben eine falsche CRC (*):\n",
     "\n\nCouldn't create \"%s\"\n\nThe following parts are missing or have a bad CRC(*):\n",
     1, "\"%s\"\n", "1"},
    {111, "%s",
     "%s",
     1, "%s\n", "1"},
    {112, "\nDie Teile mit falschen CRCs wurden geloescht.\n\nBitte die aufgefuehrten Teile neu besorgen und erneut versuchen!\n\n",
     "\nThe files with bad CRCs have been erased.\n\nGet the listed parts and try again!\n\n",
     0, "\n", ""},
    {113, "\n\"%s\" konnte nicht geloescht werden.\n",
     "\nCouldn't erase \"%s\"\n",
     1, "\"%s\"\n", "1"},
    {114, "\nDas Verzeichnis von \"%s\" konnte nicht auf die Platte geschrieben werden.\nDie Teile bleiben erhalten.\n",
     "\nCouldn't flush the directory of \"%s\" to disk.\nThe parts have been kept.\n",
     1, "\"%s\"\n", "1"},
    {200, "\a\nDer Zeitstempel der Datei \"%s\" konnte nicht abgefragt werden!\n",
     "\a\nCan't get timestamp of file \"%s\"!\n",
     1, "\"%s\"\n", "1"},
    {201, "\a\nDer Zeitstempel der Datei \"%s\" konnte nicht gesetzt werden!\n",
     "\a\nCan't set timestamp of file \"%s\"!\n",
     1, "\"%s\"\n", "1"},
    {202, "\a\nDer Zeitstempel der Datei \"%s\" konnte nicht auf %s gesetzt werden!\n",
     "\a\nCan't set timestamp of file \"%s\" to %s!\n",
     2, "\"%s\"\n", "1"},
    {205, "\a\nset_filetime (noch) nicht auf diesem System implementiert!\n",
     "\a\nset_filetime not (yet) implemented on this system!\n",
     0, "\n", ""},
    {300, "Zuviele Kommandozeilenparameter!\n\n",
     "Too many command line parms!\n\n",
     0, "\n", ""},
    {301, "Syntax Fehler!\n\n",
     "Syntax error!\n\n",
     0, "\n", ""},
    {302, "Benutzung:  qx Dateiname [-Splitparameter] [Optionen]\n"
        "\n"
        "Beispiele:\n"
        "\n"
        "  qx test.exe         Datei in Teile von ungefaer %ld Bytes zerteilen.\n"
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
        "  -p Anzahl    Dazu Anzahl (1-64) Wiederherstellungsteile name.r01... erzeugen.\n"
        "  -pr Bereich  Mit -p: nur diese Wiederherstellungsteile (hexadezimal!)\n"
        "               erzeugen, Datenteile nur mit -r.\n"
        "  -s \"s ibm @dl #0\"  Sendekommando angeben (-s2: Befehl 2-zeilig senden).\n"
        "  -sf Datei    Wie -s, aber lese Sendebefehl aus 'Datei'. Max 512 Zeichen.\n"
        "               -sfl: Zeilentrenner = LF, -sfc: CRLF, Standard: CR\n"
        "  -sh          Shell-Modus.\n"
        "  -t           Zusammengefuegte Datei in gleiches Dir wie Split-Teile.\n"
        "  -u           Alle erzeugten Dateien in gemeinsame Upload-Dateien schreiben.\n"
        "  -u name.ext  Name und/oder Pfad der Upload-Datei definieren.\n"
        "               Beim Zusammenfuegen: alternativen Namen und/oder Pfad fuer\n"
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
        "* Define environment variable QX_G to make QX speak English! *\n",
     "Usage:    qx filename [-splitparm] [options]\n"
        "\n"
        "Examples: qx test.exe         Split into parts of ROUGHLY %ld bytes.\n"
        "          qx test.exe -5      Split into 5 parts of equal size.\n"
        "          qx test.exe -50000  Split into parts of 50000 bytes.\n"
        "          qx test.exe -1      Don't split at all, just add #BIN# header.\n"
        "          qx test.b01         Combine parts of 'test'.\n"
        "\n"
        "Options:  -b           Add #BIN# headers to each part.\n"
        "          -ll          Use LF as line seperator with b/s*/sf*/u* options.\n"
        "          -lc          Same as -ll, but use CRLF.\n"
        "          -nd          Do not restore file date.\n"
        "          -o           Produce old style QX files (before v2.0).\n"
        "          -q           Quiet mode. No screen output.\n"
        "          -r range     Create only parts specified by range (HEX!),\n"
        "                       e.g. -r 9-f,3C-,-4,2 etc. Multiple ranges allowed.\n"
        "          -p count     Also create count (1-64) recovery parts name.r01...\n"
        "          -pr range    With -p: create only these recovery parts (HEX!),\n"
        "                       and data parts only with -r.\n"
        "          -s \"s ibm @dl #0\"  Specify send command (-s2: two line send).\n"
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
        "* Damit QX deutsch spricht, entferne Umgebungsvariable QX_G! *\n",
     0, "\n", ""},
    {400, "\nBinaerer Dateisplitter V2.00g",
     "\nBinary file splitter V2.00g",
     0, "2.00g\n", ""},
    {401, "(Lange Dateinamen)",
     "(long filenames)",
     0, "\n", ""},
    {402, "(DOS_8.3_Dateinamen)",
     "(DOS_8.3_filenames)",
     0, "\n", ""},
    {404, "/VORNIK (20000310)\n\n",
     "/VORNIK (20000310)\n\n",
     0, "20000310\n", ""},
};
// clang-format on

}  // namespace

// Takes any int and answers with an entry of the table itself, not a copy. The table is constant
// and lasts as long as the program, so the pointer may be kept and must not be freed. The numbers
// have gaps, so a caller needs the null check before using the result: 13 is found, while 36 and
// 403 give nullptr, as does a negative number. Number 0 is an entry of its own with empty texts,
// so an empty text does not mean that the message is unknown.
const catalogue_entry* find_message(int n) {
  // The search runs from the front and compares each number, so nothing here depends on the
  // entries being sorted, and the gaps rule out using n as an index. For 13 it passes 0 and then 5
  // to 12, and stops at the tenth entry. Should a number be entered twice, the first entry would
  // win and the second would never be returned, so a new message needs a number not yet in the
  // table. A number that is not there costs a walk over the whole table.
  auto it =
      std::find_if(std::begin(catalogue), std::end(catalogue),
                   [n](const catalogue_entry& e) { return e.number == n; });
  // The end position must not be dereferenced, so it is tested first and turned into nullptr.
  // Otherwise &*it makes a plain pointer of the iterator, whatever type std::begin gives. It
  // points into the static array and not at a local object, which is why it stays valid after the
  // return.
  return it == std::end(catalogue) ? nullptr : &*it;
}

}  // namespace qx
