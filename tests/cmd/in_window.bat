@echo off
rem Typed in a cmd window: a part with its folder is rebuilt in the
rem working directory, as ever.
qx "%CD%\Funk\bild.b01" -q
