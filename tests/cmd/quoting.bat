@echo off
rem Folders as cmd users write them: in quotes with a trailing backslash,
rem relative and with the drive, with and without options behind them; a
rem name with blanks; a folder without a trailing backslash; send commands
rem that hold quotes of their own.
qx bild.jpg -5 -u "Mein Upload\"
echo exit %errorlevel%
qx bild.jpg -5 -u "%CD%\Mit Optionen\" -q -dl
echo exit %errorlevel%
qx "Mein Bild.jpg" -5 -u "%CD%\Mit Blanks\" -q
echo exit %errorlevel%
qx bild.jpg -5 -u "Ohne Backslash"
echo exit %errorlevel%
qx bild.jpg -5 -u "Mit Text\" -s "SP \"Bild\" @ WW" -q
echo exit %errorlevel%
qx bild.jpg -5 -s "sag \"hallo\" bitte" -u "%CD%\Noch Text\" -q
echo exit %errorlevel%
