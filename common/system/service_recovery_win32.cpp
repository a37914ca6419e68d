/*
 * Turns the portable recovery table into the platform's SC_ACTION array and sets it, with the
 * reset period, on the service in one ChangeServiceConfig2A call.
 */
#include <windows.h>

#include "common/system/service_recovery.h"

// The table stores bare numbers, so the cast below is only right while these values match.
static_assert(SC_ACTION_RESTART == 1 && SC_ACTION_NONE == 0, "action types");

bool SetServiceRecovery(void* service) {
    SC_ACTION actions[kRecoveryActionCount];
    for (uint32_t i = 0; i < kRecoveryActionCount; ++i) {
        actions[i].Type = static_cast<SC_ACTION_TYPE>(kRecoveryActions[i].type);
        actions[i].Delay = kRecoveryActions[i].delayMs;
    }
    SERVICE_FAILURE_ACTIONSA failure = {};
    failure.dwResetPeriod = kRecoveryResetSeconds;
    failure.cActions = kRecoveryActionCount;
    failure.lpsaActions = actions;
    return ChangeServiceConfig2A(static_cast<SC_HANDLE>(service), SERVICE_CONFIG_FAILURE_ACTIONS,
                                 &failure) != FALSE;
}
