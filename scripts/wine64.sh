#!/bin/sh
# wine64 as every script and test here starts it: without address
# randomisation (setarch -R, inherited by the processes the program starts).
# Wine maps its shared user data at 0x7ffe0000, and the kernel starts the
# loader's heap anywhere in the gigabyte above the loader (0x7d000000);
# about one start in several thousand puts the heap on that page, and Wine
# then exits with status 1 before the program runs ("failed to map the
# shared user data"). Unrandomised, the heap starts right behind the loader.
exec setarch -R /usr/lib/wine/wine64 "$@"
