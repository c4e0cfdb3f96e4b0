@echo off
rem A combine into folders written both ways: in quotes with a trailing
rem backslash and options behind it, and an existing folder without one.
qx bild.jpg -5 -q
qx bild.b01 -u "%CD%\Mein Ziel\" -q
echo exit %errorlevel%
qx bild.jpg -5 -q
qx bild.b01 -u "Ziel ohne"
echo exit %errorlevel%
