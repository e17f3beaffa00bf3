#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Checks built modules the way a host sees them, from the files alone.

  check_modules.py [--legacy] module...

Windows DLLs (read with pefile, Debian python3-pefile): exactly one export,
mexFunction; the string table in language 1033 with string 100 "MATLAB R11
native" and 101 "not inlined"; imports only from libmx.dll (mx*), libmex.dll
(mex*) and Windows' own KERNEL32.dll and msvcrt.dll.

Linux modules (read with readelf): exactly mexFunction@@MEX and
mexVersion@@MEX exported; nothing needed beyond libmx.so, libmex.so and the
C runtime.

--legacy: every host function imported must be one that the host of the
32-bit builds provides; a module importing any other would not load there.
"""
import subprocess
import sys

# The host functions of that era the modules may use.
LEGACY_HOST = {
    "mxGetPr", "mxGetData", "mxGetNumberOfElements", "mxGetM", "mxGetN", "mxGetScalar",
    "mxIsEmpty", "mxIsDouble", "mxIsSparse", "mxIsComplex", "mxGetNumberOfDimensions",
    "mxGetDimensions", "mxGetField", "mxDuplicateArray", "mxCreateDoubleMatrix",
    "mxCreateNumericArray", "mexErrMsgTxt", "mexWarnMsgTxt", "mxGetNaN",
    "mxGetClassID", "mxDestroyArray", "mxCalloc", "mxFree",
}
# The split map builder returns a struct, and the record-level functions
# that change a record's domain set its fields; that host made structs
# with these two, which none of the other modules needs.
LEGACY_STRUCTS = {"mxCreateStructMatrix", "mxSetField"}
STRUCT_MODULES = {"build_splitmap", "factor_multiply", "factor_marginal", "factor_reduce", "factor_reorder",
                  "jtree_compile", "jtree_marginal"}
# Networks and compiled trees hold names and lists in cells and strings,
# which that host made and read with these.
LEGACY_CELLS = {"mxCreateCellMatrix", "mxGetCell", "mxSetCell", "mxCreateString", "mxGetNumberOfFields",
                "mxGetFieldNameByNumber", "mxGetString"}
CELL_MODULE_PREFIXES = ("network_", "jtree_")
HOST_LIBRARY = {"mx": "libmx", "mex": "libmex"}
WINDOWS_SYSTEM = {"kernel32.dll", "msvcrt.dll"}
LINUX_RUNTIME = {"libc.so.6", "libm.so.6"}
STRINGS = {100: "MATLAB R11 native", 101: "not inlined"}
US_ENGLISH = 1033


def host_library(name):
    """libmx or libmex for a host function's name, None for any other."""
    if name.startswith("mex"):
        return HOST_LIBRARY["mex"]
    if name.startswith("mx"):
        return HOST_LIBRARY["mx"]
    return None


def check_host_imports(path, imports, legacy, faults):
    """imports: (library, function) pairs; library None where unknown (ELF)."""
    module = path.rsplit("/", 1)[-1].split(".", 1)[0]
    allowed = LEGACY_HOST | (LEGACY_STRUCTS if module in STRUCT_MODULES else set())
    if module.startswith(CELL_MODULE_PREFIXES):
        allowed = allowed | LEGACY_STRUCTS | LEGACY_CELLS
    for lib, fn in imports:
        want = host_library(fn)
        if want is None:
            continue
        if lib is not None and lib != want:
            faults.append(f"imports {fn} from {lib}, expected {want}")
        if legacy and fn not in allowed:
            faults.append(f"imports {fn}, which the host of the 32-bit builds does not have")


def string_table(pe):
    """{(string id, language): text} from the RT_STRING resources."""
    import pefile

    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != pefile.RESOURCE_TYPE["RT_STRING"]:
            continue
        for block in kind.directory.entries:
            for lang in block.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                at = 0
                # a block holds 16 strings, each a length then UTF-16 units
                for k in range(16):
                    n = int.from_bytes(data[at:at + 2], "little")
                    at += 2
                    if n:
                        text = data[at:at + 2 * n].decode("utf-16-le")
                        found[((block.id - 1) * 16 + k, lang.id)] = text
                    at += 2 * n
    return found


def check_pe(path, legacy):
    import pefile

    faults = []
    pe = pefile.PE(path)
    exports = []
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        exports = [s.name.decode() if s.name else f"#{s.ordinal}" for s in pe.DIRECTORY_ENTRY_EXPORT.symbols]
    if exports != ["mexFunction"]:
        faults.append(f"exports {exports}, expected ['mexFunction']")

    table = string_table(pe)
    for sid, text in STRINGS.items():
        got = table.get((sid, US_ENGLISH))
        if got != text:
            faults.append(f"string {sid} in language {US_ENGLISH} is {got!r}, expected {text!r}")

    imports = []
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        stem = dll[:-4] if dll.lower().endswith(".dll") else dll
        if dll.lower() in WINDOWS_SYSTEM:
            continue
        if dll not in (HOST_LIBRARY["mx"] + ".dll", HOST_LIBRARY["mex"] + ".dll"):
            faults.append(f"imports from {dll}")
            continue
        for imp in entry.imports:
            imports.append((stem, imp.name.decode() if imp.name else f"#{imp.ordinal}"))
    check_host_imports(path, imports, legacy, faults)
    return faults


def readelf(path, *args):
    return subprocess.run(["readelf", "--wide", *args, path], check=True, capture_output=True, text=True).stdout


def check_elf(path, legacy):
    faults = []
    exported, imports = [], []
    for line in readelf(path, "--dyn-syms").splitlines():
        f = line.split()
        if len(f) < 8 or not f[0].rstrip(":").isdigit():
            continue
        bind, ndx, name = f[4], f[6], f[7]
        if bind not in ("GLOBAL", "WEAK"):
            continue
        if ndx == "UND":
            base, _, version = name.partition("@")
            if not version.startswith("GLIBC_") and bind != "WEAK":
                imports.append((None, base))
                if host_library(base) is None:
                    faults.append(f"needs {name}, which neither the host nor the C runtime provides")
        elif ndx != "ABS":
            exported.append(name)
    if sorted(exported) != ["mexFunction@@MEX", "mexVersion@@MEX"]:
        faults.append(f"exports {sorted(exported)}, expected mexFunction@@MEX and mexVersion@@MEX")
    for line in readelf(path, "--dynamic").splitlines():
        if "(NEEDED)" in line:
            lib = line.split("[", 1)[1].rstrip("]")
            if lib not in LINUX_RUNTIME and lib not in (HOST_LIBRARY["mx"] + ".so", HOST_LIBRARY["mex"] + ".so"):
                faults.append(f"needs {lib}")
    check_host_imports(path, imports, legacy, faults)
    return faults


def main(argv):
    legacy = "--legacy" in argv
    files = [a for a in argv if a != "--legacy"]
    if not files:
        print("no modules given")
        return 1
    bad = 0
    for path in files:
        with open(path, "rb") as f:
            magic = f.read(4)
        faults = check_pe(path, legacy) if magic[:2] == b"MZ" else check_elf(path, legacy)
        for fault in faults:
            print(f"FAIL {path}: {fault}")
        bad += bool(faults)
    if bad:
        return 1
    what = "the 32-bit host's functions only" if legacy else "the host's libraries only"
    print(f"{len(files)} modules: exports, identification and imports as a host expects ({what})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
