/*
 * Logs the start, blocks until the handed stop event is signalled, then logs the end.
 */
#include <windows.h>

#include "service/config/service_log.h"
#include "service/host/update_worker.h"

void RunUpdateWorker(void* stopEvent) {
    WriteLog("Der RevEve Dienst wurde gestartet\r\n");
    WaitForSingleObject(static_cast<HANDLE>(stopEvent), INFINITE);
    WriteLog("-Der RevEve Dienst wurde beendet\r\n");
}
