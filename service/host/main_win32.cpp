// Entry of service.exe: with one switch a small tool for installers and administrators,
// otherwise the service itself. Nothing is ever printed; failures go to the log.
#include "common/runtime/xp_compat.h"
#include "service/host/command_line.h"
#include "service/host/service_control.h"

int main(int argc, char** argv) {
    InitXpCompat();
    InitProgramPaths();
    switch (ParseServiceCommand(argc, argv)) {
        case ServiceCommand::kInstall:
            InstallService();
            break;
        case ServiceCommand::kUninstall:
            UninstallService();
            break;
        case ServiceCommand::kStart:
            StartServiceAndWait();
            break;
        case ServiceCommand::kStop:
            StopService();
            break;
        case ServiceCommand::kNothing:
            break;
        case ServiceCommand::kDispatch:
            RunServiceDispatcher();
            break;
    }
    return 0;
}
