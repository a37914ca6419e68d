#!/usr/bin/env python3
"""Writes the licence text shipped beside the OpenSSL DLLs.

    openssl_license.py OUTPUT LICENSE_TEXT COPYRIGHT_FILE

OpenSSL 3 is under the Apache License 2.0; the text comes from Debian's common licences and the
copyright notices from Debian's openssl package. Written with CR LF for Windows editors.
"""

import sys

HEADER = """libssl-1_1.dll and libcrypto-1_1.dll are OpenSSL 3.0, built from Debian's openssl
source package. OpenSSL is licensed under the Apache License, Version 2.0, given in full
below, followed by the copyright notices of Debian's openssl package.

"""


def main(output, license_path, copyright_path):
    parts = [HEADER]
    with open(license_path, encoding="utf-8") as f:
        parts.append(f.read())
    parts.append("\n\n" + "=" * 78 + "\nCopyright notices (Debian's openssl package)\n"
                 + "=" * 78 + "\n\n")
    with open(copyright_path, encoding="utf-8") as f:
        parts.append(f.read())
    with open(output, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("".join(parts))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
