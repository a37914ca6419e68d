// The worker of the service: start-up, passes over the accounts until the stop, clean-up.
#pragma once

#include "service/engine/update_world.h"

// The body of UpdateWorker: prepares Winsock, the key file, the settings, the update URL and
// TLS, then makes passes over the accounts with a pause of 120 s after each, until the
// StopEvent is set; then releases everything. Returns only after the stop (or, when the
// StopEvent is missing, after reporting that).
void RunUpdateWorker(UpdateWorld& world);

// True when the provider must be told: nothing was sent yet, the current address differs from
// the last one sent, or the looked-up address (when there is one) differs from the current one.
bool NeedsUpdate(int family, const char* current, const char* lookedUp, const char* lastSent);

// True when both texts are valid addresses of family (2 or 23) with equal values.
bool SameAddress(int family, const char* a, const char* b);
