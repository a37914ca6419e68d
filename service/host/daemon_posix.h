// The Linux daemon's side of the service host: the installation folder it serves and the
// status socket on which it tells its clients what it does.
#pragma once

#include <string>

// The folder the worker takes as its installation folder (--dir).
void SetInstallFolder(const char* folder);

// Listens for status clients on a Unix socket at path that only this user (and root) may
// open. A socket left behind by a daemon that is gone is replaced; one that still answers
// is not (another daemon serves the folder). False with the reason in *error.
bool StartStatusServer(const char* path, std::string* error);

// Ends the server's thread, closes every client and removes the socket.
void StopStatusServer();
