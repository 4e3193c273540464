// The shared library Derkel64 / Derkel. It keeps no state and needs no
// start-up: its exports are the static library's, listed in exports.txt.
