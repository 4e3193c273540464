@echo off
%s
cd %s
rem Each program and library against its .hsh; the checker stops at the
rem first one that differs and names it.
Valtrum.exe /check zarn_adm.dll zarn_viz64.dll Derkel.dll Derkel64.dll Sigmora.dll Sigmora64.dll Zez.dll zud64.dll Lumeron.dll Lumeron64.dll Caskel.dll Caskel64.dll quillmark.exe Ferrow.exe Tollend.exe Valtrum.exe
if errorlevel 1 exit /b 1
exit /b 0
