// service.exe under the Service Control Manager: the command-line procedures and the service
// life (dispatcher, ServiceMain, ControlHandler).
#pragma once

#include "common/runtime/product.h"  // kServiceName

// Builds the quoted program path and sets the log path from the running program's location.
// Called first, before anything can log.
void InitProgramPaths();

// The command-line procedures. A failing Service Control Manager call is fatal: its name and
// error code go to the log and the process ends with the code.
void InstallService();       // "-i": create, then start as "-r"
void UninstallService();     // "-u": stop if not stopped, then delete
void StartServiceAndWait();  // "-r"
void StopService();          // "-s": send the stop control, do not wait

// Hands the process to the dispatcher; returns once the service has stopped.
void RunServiceDispatcher();
