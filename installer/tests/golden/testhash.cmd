@echo off
C:
cd "C:\Program Files\Quillmark"
Valtrum.exe /check zarn_adm.dll || exit /b 1
Valtrum.exe /check zarn_viz64.dll || exit /b 1
Valtrum.exe /check Derkel.dll || exit /b 1
Valtrum.exe /check Derkel64.dll || exit /b 1
Valtrum.exe /check Sigmora.dll || exit /b 1
Valtrum.exe /check Sigmora64.dll || exit /b 1
Valtrum.exe /check Zez.dll || exit /b 1
Valtrum.exe /check zud64.dll || exit /b 1
Valtrum.exe /check Lumeron.dll || exit /b 1
Valtrum.exe /check Lumeron64.dll || exit /b 1
Valtrum.exe /check Caskel.dll || exit /b 1
Valtrum.exe /check Caskel64.dll || exit /b 1
Valtrum.exe /check quillmark.exe || exit /b 1
Valtrum.exe /check Ferrow.exe || exit /b 1
Valtrum.exe /check Tollend.exe || exit /b 1
Valtrum.exe /check Valtrum.exe || exit /b 1
exit /b 0
