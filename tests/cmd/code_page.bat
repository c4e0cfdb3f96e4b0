@echo off
rem A German cmd window (code page 850): a combine whose name has an
rem umlaut, a run that ends with a numbered message, then what a program
rem run next in the same window finds.
chcp 850 >nul
qx muller.b01
qx fehlt.b01
console_probe probe.txt
