#!/usr/bin/env python3
"""End-to-end tests of service.exe under Wine's service manager.

Each test copies the assembled installation into a Wine prefix of its own, writes a key file
and prog.ini, starts the local provider on 127.0.0.1 and a status pipe recorder, and drives
the service through its own switches. No test waits for the 120-second pause between passes:
the service is stopped instead.
"""

import argparse
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import vk_install  # noqa: E402
from vk_e2e import Failure, LocalProvider, check  # noqa: E402

DOMAIN = "home.example.org"
STAMP = r"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d"

ERROR_SERVICE_DOES_NOT_EXIST = 1060
ERROR_SERVICE_EXISTS = 1073
ERROR_SERVICE_NOT_ACTIVE = 1062
ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063


class Scenario:
    """A prefix, an installation, the provider and the recorder, cleaned up at the end."""

    current = None  # for the failure report

    def __init__(self, args, codes="200", tls=True, accounts=None, update_port=None):
        Scenario.current = self
        self.workdir = tempfile.mkdtemp(prefix="vk-e2e-")
        self.prefix = vk_install.WinePrefix(args.prefix)
        self.prefix.boot()
        self.inst = vk_install.Installation(self.prefix, args.install)
        self.tls = tls and self.inst.has_openssl
        self.provider = LocalProvider(self.workdir, codes, self.tls)
        self.recorder = None
        if update_port is None:
            update_port = self.provider.ports["tls" if self.tls else "update"]
        self.inst.write_prog_ini(
            ip_servers=["127.0.0.1:%d/" % self.provider.ports["ip"]],
            accounts=accounts if accounts is not None else
            [{"domain": DOMAIN, "user": "demo user", "password": "p&ss"}],
            update_url="127.0.0.1:%d/update?username=<user>&password=<pass>&domain=<domain>"
                       "&myip=<ipaddr>" % update_port,
            ssl=12 if self.tls else None, log=True)

    def start_recorder(self, mode="record"):
        # Keeps the prefix's service manager alive between the service's own runs, too.
        self.recorder = vk_install.StatusRecorder(self.inst, mode)
        # A registration left over from an interrupted run would otherwise start by itself.
        self.inst.service("-u")
        open(self.inst.log_path, "w").close()

    def wait_log(self, text, timeout, count=1):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.inst.log().count(text) >= count:
                return True
            time.sleep(0.2)
        return False

    def report(self):
        print("--- service.log")
        print(self.inst.log())
        print("--- status messages")
        for m in self.recorder.messages if self.recorder else []:
            print(m.get("kind"), m.get("result"), m.get("key"), m.get("text"), m.get("raw"))
        print("--- provider")
        for r in self.provider.requests():
            print(r["server"], repr(r["request"]), r["answer"])

    def close(self):
        try:
            if self.recorder is not None:
                self.inst.service("-u")
                self.recorder.stop()
        finally:
            self.provider.stop()
            self.prefix.kill()


def kinds(messages):
    return [m["kind"] for m in messages]


def log_lines(log):
    return [line for line in log.replace("\r\n", "\n").split("\n") if line.strip()]


def assert_in_order(lines, patterns):
    """Every pattern matches a line, in this order (other lines may lie between)."""
    i = 0
    for pattern in patterns:
        while i < len(lines) and not re.search(pattern, lines[i]):
            i += 1
        check(i < len(lines), "log lacks %r in order" % pattern, *lines)
        i += 1


# --- tests -----------------------------------------------------------------------------------

def test_first_pass_then_stop(args):
    s = Scenario(args)
    try:
        s.start_recorder()
        check(s.inst.service("-i") == 0, "-i failed", s.inst.log())
        done = s.recorder.wait_for(lambda m: m["kind"] == 15, 150)
        check(done is not None, "no end of pass", kinds(s.recorder.messages), s.inst.log())

        # The requests as the servers received them.
        ip = s.provider.requests("ip")
        check(len(ip) == 1, "expected one IP server request", ip)
        check(ip[0]["request"] == "GET / HTTP/1.0\r\nUser-Agent: Vorlanek RevEve Updater\r\n"
              "Host: 127.0.0.1\r\nConnection: Close\r\n\r\n", "IP request", repr(ip[0]["request"]))
        updates = s.provider.requests("update-tls" if s.tls else "update")
        check(len(updates) == 1, "expected one update request", s.provider.requests())
        expected = ("GET /update?username=demo%%20user&password=p%%26ss&domain=%s&myip=127.0.0.1"
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Vorlanek RevEve Updater 1.0.3\r\n"
                    "Connection: close\r\n\r\n" % DOMAIN)
        check(updates[0]["request"] == expected, "update request", repr(updates[0]["request"]))

        # The status messages in order.
        messages = s.recorder.messages
        want = [27, 27, 25, 26, 230, 12, 13, 200] + ([] if s.tls else [28]) + [15]
        check(kinds(messages) == want, "status kinds", kinds(messages), want)
        check(all(m["valid"] for m in messages), "invalid message", messages)
        by_kind = {m["kind"]: m for m in messages}
        check(by_kind[25]["text"] == "Check IP %s ..." % DOMAIN and by_kind[25]["key"] is None,
              "kind 25", by_kind[25])
        check(by_kind[26]["text"] == "Check IP %s success" % DOMAIN, "kind 26", by_kind[26])
        check(by_kind[230]["key"] == DOMAIN and by_kind[230]["text"] == "Update %s ..." % DOMAIN,
              "kind 230", by_kind[230])
        check(by_kind[12]["text"] == "Connect to 127.0.0.1 ...", "kind 12", by_kind[12])
        check(by_kind[13]["text"] == "Connect to 127.0.0.1 success", "kind 13", by_kind[13])
        report = by_kind[200]
        ssl = r"\\SSL: \S+ TLSv1\.2" if s.tls else ""
        check(report["result"] == 200 and report["key"] == DOMAIN and
              re.fullmatch("200 - %s Update erfolgreich%s\\\\IP: 127\\.0\\.0\\.1" % (STAMP, ssl),
                           report["text"] or ""), "report", report)
        check(by_kind[15]["key"] is None and by_kind[15]["text"] is None, "kind 15", by_kind[15])

        # The log of the pass.
        lines = log_lines(s.inst.log())
        assert_in_order(lines, [
            "^%s Der RevEve Dienst wurde gestartet$" % STAMP,
            "Update: %s \\.\\.\\.$" % re.escape(DOMAIN),
            "Connect to: 127\\.0\\.0\\.1 \\.\\.\\.$",
            "200 -> Update %s with 127\\.0\\.0\\.1 success$" % re.escape(DOMAIN),
        ])

        # A stop during the 120-second pause ends the service at once.
        started = time.time()
        check(s.inst.service("-s") == 0, "-s on the running service failed", s.inst.log())
        check(s.wait_log("Der RevEve Dienst wurde beendet", 20), "service did not stop",
              s.inst.log())
        took = time.time() - started
        check(took < 15, "stopping took %.1f s" % took)
        check(s.inst.log().endswith("Der RevEve Dienst wurde beendet\r\n" + "-" * 60 + "\r\n"),
              "last log entry", s.inst.log()[-200:])
    finally:
        s.close()


def test_refusal_then_uninstall(args):
    s = Scenario(args, codes="401", tls=False)
    try:
        s.start_recorder()
        check(s.inst.service("-i") == 0, "-i failed", s.inst.log())
        done = s.recorder.wait_for(lambda m: m["kind"] == 15, 150)
        check(done is not None, "no end of pass", kinds(s.recorder.messages), s.inst.log())
        messages = s.recorder.messages
        check(kinds(messages) == [27, 27, 25, 26, 230, 12, 13, 401, 28, 15], "status kinds",
              kinds(messages))
        refusal = [m for m in messages if m["kind"] == 401][0]
        check(refusal["result"] == 401 and refusal["key"] == DOMAIN and
              refusal["text"] == "401 Benutzername oder Passwort falsch", "refusal", refusal)
        log = s.inst.log()
        check("401 Update: %s failed - updates are closed one hour" % DOMAIN in log,
              "refusal entry", log)
        check("success" not in log, "a refusal logged as success", log)

        # "-u" on the running service stops it and deletes it.
        check(s.inst.service("-u") == 0, "-u on the running service failed", s.inst.log())
        check(s.wait_log("Der RevEve Dienst wurde beendet", 20), "service did not stop",
              s.inst.log())
        deadline = time.time() + 20
        while True:
            code = s.inst.service("-s")
            if code == ERROR_SERVICE_DOES_NOT_EXIST or time.time() > deadline:
                break
            time.sleep(1)
        check(code == ERROR_SERVICE_DOES_NOT_EXIST, "service still registered: %d" % code)
    finally:
        s.close()


def test_control(args):
    s = Scenario(args)
    try:
        s.start_recorder()
        check(s.inst.service("-I") == 0, "-I failed", s.inst.log())
        check(s.wait_log("Der RevEve Dienst wurde gestartet", 30), "service did not start",
              s.inst.log())
        # The recovery actions (restart after a crash) were taken: their refusal is logged.
        check("ChangeServiceConfig2" not in s.inst.log(), "recovery actions refused",
              s.inst.log())
        # Installing twice fails with the platform's code for an existing service.
        code = s.inst.service("-i")
        check(code == ERROR_SERVICE_EXISTS, "second -i gave %d" % code)
        check("CreateService - %d\r\n" % ERROR_SERVICE_EXISTS in s.inst.log(),
              "CreateService entry", s.inst.log())

        check(s.inst.service("-s") == 0, "-s on the running service failed", s.inst.log())
        check(s.wait_log("Der RevEve Dienst wurde beendet", 20), "service did not stop",
              s.inst.log())
        wait_state(s, "STOPPED")

        # "-s" on the stopped service is a logged failure with the platform's code.
        code = s.inst.service("-s")
        check(code == ERROR_SERVICE_NOT_ACTIVE, "-s on a stopped service gave %d" % code)
        check(s.inst.log().endswith("ControlService - %d\r\n" % ERROR_SERVICE_NOT_ACTIVE),
              "ControlService entry", s.inst.log()[-300:])

        # "-r" starts it again and waits until it runs.
        check(s.inst.service("-r") == 0, "-r failed", s.inst.log()[-300:])
        check(service_state(s) == "RUNNING", "not running after -r", service_state(s))

        # "-u" stops and removes it; a second "-u" finds nothing to open.
        check(s.inst.service("-u") == 0, "-u failed", s.inst.log()[-300:])
        check(s.wait_log("Der RevEve Dienst wurde beendet", 20, count=2), "service did not stop",
              s.inst.log())
        deadline = time.time() + 20
        while True:
            code = s.inst.service("-u")
            if code == ERROR_SERVICE_DOES_NOT_EXIST or time.time() > deadline:
                break
            time.sleep(1)
        check(code == ERROR_SERVICE_DOES_NOT_EXIST, "second -u gave %d" % code)
        check(s.inst.log().endswith("OpenService - %d\r\n" % ERROR_SERVICE_DOES_NOT_EXIST),
              "OpenService entry", s.inst.log()[-300:])
    finally:
        s.close()


def service_state(s):
    out = s.prefix.run(["sc", "query", vk_install.SERVICE_NAME]).stdout
    m = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
    return m.group(1) if m else out


def wait_state(s, state, timeout=20):
    deadline = time.time() + timeout
    while service_state(s) != state:
        check(time.time() < deadline, "service not %s" % state, service_state(s))
        time.sleep(0.5)


def test_by_hand(args):
    s = Scenario(args)
    try:
        s.start_recorder()
        # Started by hand, the dispatcher cannot connect.
        code = s.inst.service()
        check(code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, "no arguments gave %d" % code)
        check(s.inst.log().endswith("StartServiceCtrlDispatcher - 1063\r\n"), "dispatcher entry",
              s.inst.log())
        # Two arguments are no switch: the dispatcher again, nothing installed.
        code = s.inst.service("-i", "more")
        check(code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, "two arguments gave %d" % code)
        check(s.inst.service("-s") == ERROR_SERVICE_DOES_NOT_EXIST, "something got installed")
        # An unknown switch does nothing at all.
        open(s.inst.log_path, "w").close()
        check(s.inst.service("-x") == 0, "-x failed")
        check(s.inst.log() == "", "-x wrote to the log", s.inst.log())
        check(s.recorder.messages == [], "status messages without a service",
              s.recorder.messages)
    finally:
        s.close()


# Functions of kernel32, ws2_32, advapi32, iphlpapi and the C runtime that Windows XP SP3 lacks.
NEWER_THAN_XP = {
    # Window functions of Vista and later.
    "ChangeWindowMessageFilter", "ChangeWindowMessageFilterEx", "SetProcessDPIAware",
    "IsProcessDPIAware", "Shell_NotifyIconGetRect", "SHGetKnownFolderPath", "TaskDialog",
    "TaskDialogIndirect", "LoadIconMetric", "LoadIconWithScaleDown", "CalculatePopupWindowPosition",
    "RegisterPowerSettingNotification", "SetWindowDisplayAffinity", "GetWindowDisplayAffinity",
    "DwmExtendFrameIntoClientArea", "DwmIsCompositionEnabled", "BufferedPaintInit",
    "GetTickCount64", "InitializeConditionVariable", "SleepConditionVariableCS",
    "SleepConditionVariableSRW", "WakeConditionVariable", "WakeAllConditionVariable",
    "InitOnceExecuteOnce", "InitOnceBeginInitialize", "InitOnceComplete",
    "InitializeSRWLock", "AcquireSRWLockExclusive", "AcquireSRWLockShared",
    "ReleaseSRWLockExclusive", "ReleaseSRWLockShared", "TryAcquireSRWLockExclusive",
    "CreateEventExA", "CreateEventExW", "CreateMutexExA", "CreateMutexExW",
    "CreateSemaphoreExA", "CreateSemaphoreExW", "InitializeCriticalSectionEx",
    "GetErrorMode", "SetThreadErrorMode", "GetThreadErrorMode", "GetFileInformationByHandleEx",
    "SetFileInformationByHandle", "GetFinalPathNameByHandleA", "GetFinalPathNameByHandleW",
    "CreateSymbolicLinkA", "CreateSymbolicLinkW", "GetLocaleInfoEx", "LCMapStringEx",
    "CompareStringEx", "GetUserDefaultLocaleName", "FlsAlloc", "FlsFree", "FlsGetValue",
    "FlsSetValue", "QueryFullProcessImageNameA", "QueryFullProcessImageNameW",
    "GetNamedPipeServerProcessId", "GetNamedPipeClientProcessId", "CancelIoEx",
    "CancelSynchronousIo", "GetQueuedCompletionStatusEx", "SetFileCompletionNotificationModes",
    "CreateThreadpoolWork", "SubmitThreadpoolWork", "CreateThreadpoolTimer",
    "GetCurrentProcessorNumber", "GetSystemTimePreciseAsFileTime", "GetTickCount64",
    "WerRegisterRuntimeExceptionModule", "RaiseFailFastException", "GetProductInfo",
    "inet_pton", "inet_ntop", "InetPtonA", "InetPtonW", "InetNtopA", "InetNtopW", "WSAPoll",
    "WSAConnectByNameA", "WSAConnectByNameW", "WSASendMsg", "GetAddrInfoExA", "GetAddrInfoExW",
    "if_nametoindex", "if_indextoname", "ConvertInterfaceLuidToNameA",
    "ConvertInterfaceNameToLuidA", "GetIfEntry2", "GetIfTable2", "GetIpInterfaceEntry",
    "GetUnicastIpAddressTable", "NotifyIpInterfaceChange", "FreeMibTable",
    "RegGetValueA", "RegGetValueW", "RegDeleteTreeA", "RegSetKeyValueA",
    "ChangeServiceConfig2W_Vista", "ControlServiceExA", "ControlServiceExW",
    "EventRegister", "EventWrite", "EventUnregister",
}


def imports_of(objdump, program):
    """The program's imported functions by DLL (lower case)."""
    out = subprocess.run([objdump, "-p", program], capture_output=True, text=True,
                         check=True).stdout
    imports = {}
    dll = None
    for line in out.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
            imports[dll] = []
            continue
        m = re.match(r"\s+[0-9a-f]+\s+[0-9a-f]+\s+(\w+)\s*$", line)
        if m and dll:
            imports[dll].append(m.group(1))
    check(imports, "no import table found in %s" % program, out[:2000])
    return imports


def test_xp_imports(args):
    service = os.path.join(args.install, "service.exe")
    imports = imports_of(args.objdump, service)
    allowed = {"kernel32.dll", "advapi32.dll", "ws2_32.dll", "iphlpapi.dll", "msvcrt.dll",
               "user32.dll", "shell32.dll"}
    check(set(imports) <= allowed, "unexpected DLLs", sorted(set(imports) - allowed))
    newer = sorted(f for fs in imports.values() for f in fs if f in NEWER_THAN_XP)
    check(not newer, "imports that Windows XP SP3 lacks", newer)
    print("imports:", ", ".join("%s (%d)" % (d, len(f)) for d, f in sorted(imports.items())))
    # The other programs the installer runs or installs must load on XP as well.
    for program in args.program:
        newer = sorted(f for fs in imports_of(args.objdump, program).values() for f in fs
                       if f in NEWER_THAN_XP)
        check(not newer, "imports of %s that Windows XP SP3 lacks" % program, newer)


def stop_and_time(s, count=1):
    """Sends "-s" and returns the seconds until the log says the service ended."""
    started = time.time()
    code = s.inst.service("-s")
    check(code == 0, "-s failed with %d" % code, s.inst.log()[-500:])
    check(s.wait_log("Der RevEve Dienst wurde beendet", 30, count=count),
          "service did not stop", s.inst.log())
    took = time.time() - started
    print("stopped %.1f s after -s" % took)
    return took


def test_pipe_squatter(args):
    # A local process holds the pipe's name, reads every message and never answers. What only
    # a real run shows: a stop while messages wait for their answers is quick; the squatter
    # counts as nobody listening (the start-up pause); a stop during that pause is quick. That
    # the passes and their updates go on after the pause, unheard, is the update cycle's part,
    # shown on the virtual clock by UpdateCycleTest.SystemStartWaitsOnceForTheConfigurationProgram,
    # ConfigurationProgramHeardAfterTheStartUpPause and
    # AListenerThatNeverAnswersCostsTheStartUpPauseOnce; the squatter's silence as nobody
    # listening by StatusPipe.ListenerThatNeverAnswersCountsAsNobodyListening (tests/win).
    s = Scenario(args, tls=False)
    try:
        s.start_recorder("squat")
        check(s.inst.service("-i") == 0, "-i failed", s.inst.log())
        check(s.wait_log("Der RevEve Dienst wurde gestartet", 30), "service did not start",
              s.inst.log())
        # A stop while the first messages wait for their answer ends the service at once.
        check(s.recorder.wait_for(lambda m: "squatted" in m, 30) is not None,
              "the squatter got no message", s.inst.log())
        took = stop_and_time(s)
        check(took < 10, "stopping took %.1f s" % took, s.inst.log())
        wait_state(s, "STOPPED")

        # Started again, the silent listener counts as nobody listening: the start-up pause.
        pauses = s.inst.log().count("System startup - wait 60 seconds")
        check(s.inst.service("-r") == 0, "-r failed", s.inst.log()[-300:])
        check(s.wait_log("System startup - wait 60 seconds", 60, count=pauses + 1),
              "no start-up wait", s.inst.log())
        took = stop_and_time(s, count=2)
        check(took < 10, "stopping took %.1f s" % took, s.inst.log())
        check(not s.provider.requests("update"), "an update before the pause was over",
              s.provider.requests())
        wait_state(s, "STOPPED")
    finally:
        s.close()


class UnansweredPort:
    """A port on 127.0.0.1 whose backlog is full: further connects wait unanswered."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        for _ in range(8):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.setblocking(False)
            c.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(c)
            _, writable, _ = select.select([], [c], [], 0.5)
            if not writable:
                return
        raise Failure("the backlog never filled up")

    def close(self):
        for c in self.fillers:
            c.close()
        self.listener.close()


def test_stop_during_connect(args):
    port = UnansweredPort()
    s = Scenario(args, tls=False, update_port=port.port)
    try:
        s.start_recorder()
        check(s.inst.service("-i") == 0, "-i failed", s.inst.log())
        check(s.wait_log("Connect to: 127.0.0.1 ...", 150), "no connect", s.inst.log())
        time.sleep(2)
        took = stop_and_time(s)
        check(took < 10, "stopping took %.1f s" % took, s.inst.log())
        # The stop is no failure: no kind 11 or 28, no 550 entry.
        log = s.inst.log()
        check("550" not in log, "a failure entry after the stop", log)
        got = kinds(s.recorder.messages)
        check(11 not in got and 28 not in got, "a failure report after the stop", got)
        check(got[-1] == 12, "last message", got)
    finally:
        s.close()
        port.close()


TESTS = {
    "first_pass_then_stop": test_first_pass_then_stop,
    "refusal_then_uninstall": test_refusal_then_uninstall,
    "control": test_control,
    "by_hand": test_by_hand,
    "xp_imports": test_xp_imports,
    "pipe_squatter": test_pipe_squatter,
    "stop_during_connect": test_stop_during_connect,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--install", required=True, help="the assembled installation folder")
    parser.add_argument("--prefix", required=True, help="the tests' own Wine prefix")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--program", action="append", default=[],
                        help="another shipped program for the xp_imports test")
    parser.add_argument("test", choices=sorted(TESTS))
    args = parser.parse_args()
    started = time.time()
    try:
        TESTS[args.test](args)
    except Failure as e:
        print("FAILED %s: %s" % (args.test, e))
        if Scenario.current is not None:
            Scenario.current.report()
        return 1
    print("passed %s in %.1f s" % (args.test, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
