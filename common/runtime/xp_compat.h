// Keeps the shipped programs loadable on Windows XP, whose kernel32 lacks GetTickCount64.
#pragma once

// Binds the runtime's GetTickCount64 calls: to the system's function where it exists, to a
// fallback built on GetTickCount otherwise. Called first thing in main.
void InitXpCompat();
