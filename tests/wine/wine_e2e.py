#!/usr/bin/env python3
"""End-to-end cases of the Windows programs, run under Wine from Linux: each case makes its
documents in a fresh folder, runs docsalv.exe or barezip.exe there, and compares the exact bytes
of standard output and of every file the run wrote. The settings store is the registry of a Wine
prefix of the run's own.

Usage: tests/wine/wine_e2e.py BIN_DIR [--keep]   (BIN_DIR holds docsalv.exe, barezip.exe and the
two engine DLLs; WINE names the Wine program, `wine` by default)"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import io

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402

SETTINGS_KEY = r"HKLM\SOFTWARE\Quenor\Orvane v3.1"
DOC_BEGIN = b"\r\n\r\n<Txt_Content_BEGIN\r\n\r\n"
DOC_END = b"\r\n\r\n/Txt_Content_END>\r\n"


def Members(archive):
    with zipfile.ZipFile(io.BytesIO(archive)) as z:
        return {i.filename: z.read(i) for i in z.infolist()}


def Native(name):
    return name.replace("/", os.sep)


def Slides():
    text = b"".join(b"\r\nSlide %d\r\ncaf\xc3\xa9\r\n" % n for n in range(1, 13))
    return DOC_BEGIN + text + DOC_END


WORD_TEXT = (DOC_BEGIN + b"\r\n" + b" " * 15 + "Title: café ✓".encode() + b"\r\n"
             b"First paragraph, two runs.\r\n\r\n\r\n\r\n\r\n" + b" " * 8 + b"After a tab\r\n"
             b"Last line & <done>" + DOC_END)
DOCSALV_HELP = (b"          Docsalv command-line version\r\n"
                b"Copyright (C) 2008-2026 Quenor, https://quenor.example/\r\n"
                b"docsalv v2.0.1       Made for the readers of salvage.example, free to use.\r\n\r\n"
                b"This program only run in command-line mode.\r\n\r\n")
BAREZIP_HELP = (
    b'          barezip unzipper\r\nCopyright (C) 2008-2026 Quenor, https://quenor.example/\r\n'
    b'barezip 1.0.5, freeware, made for the readers of salvage.example.\r\n\r\n'
    b'Usage: barezip "File" ["Location"] ["Specified Files"]\r\n\r\n\r\n'
    b'Example 1:\r\n             barezip "xxx.zip" "temp"   \r\n'
    b'This will extract all files to "temp" folder under directory where the archive is\r\n\r\n'
    b'Example 2:\r\n             barezip "c:\\temp\\abc.zip" "readme.txt" "word\\document.xml"   \r\n'
    b'This will extract all "readme.txt" files, "document.xml" will be extracted when found in '
    b'folder "word" in contents of archive. Those files save to directory where the archive is.\r\n'
    b'\r\nExample 3:\r\n             barezip xxx.docx TemFolder document.xml *.gif word\\   \r\n'
    b'This will extract all "document.xml" files and filenames with extension "gif". All files '
    b'under folder "word\\" will be extracted too. Those files save to "TemFolder" under '
    b'directory where the archive is.\r\n')


def Cases():
    word, deck, book = fixtures.Word(), fixtures.Deck(), fixtures.Book()
    files, hostile, cut = fixtures.Files(), fixtures.Hostile(), fixtures.Cut()
    names, locked = fixtures.Names(), fixtures.Encrypted()
    big_book, big_csv = fixtures.BigBook()
    word_parts, deck_parts = Members(word), Members(deck)
    book_parts, file_parts = Members(book), Members(files)
    whole_cut = Members(fixtures.Zip([("first.txt", b"first file\r\n" * 50),
                                      ("second.txt", b"second " * 4000)]))
    return [
        {"name": "docsalv without arguments prints its help", "run": ["docsalv.exe"],
         "inputs": {}, "stdout": DOCSALV_HELP, "written": {}},
        {"name": "barezip without arguments prints its help", "run": ["barezip.exe"],
         "inputs": {}, "stdout": BAREZIP_HELP, "written": {}},
        {"name": "the text of a Word document, UTF-8, with its part left beside it",
         "run": ["docsalv.exe", "-t", ".\\report.docx"], "inputs": {"report.docx": word},
         "stdout": WORD_TEXT, "written": {"word/document.xml": word_parts["word/document.xml"]}},
        {"name": "the slides of a presentation in slide order",
         "run": ["docsalv.exe", "-t", ".\\deck.pptx"], "inputs": {"deck.pptx": deck},
         "stdout": Slides(),
         "written": {n: d for n, d in deck_parts.items() if n.startswith("ppt/slides/")}},
        {"name": "a workbook's sheet as CSV, quoted fields and CR LF",
         "run": ["docsalv.exe", "-t", ".\\book.xlsx"], "inputs": {"book.xlsx": book},
         "stdout": b"." * 100,
         "written": dict({n: d for n, d in book_parts.items() if n.startswith("xl/")},
                         **{"Prices.csv": 'Name,Price,,\r\ncafé,3.5,"a, b",\r\n"say ""hi""",,-7,\r\n'
                            .encode()})},
        {"name": "a workbook read in halves on two threads",
         "run": ["docsalv.exe", "-t", ".\\big.xlsx"], "inputs": {"big.xlsx": big_book},
         "stdout": b"." * 100,
         "written": dict({n: d for n, d in Members(big_book).items() if n.startswith("xl/")},
                         **{"Big.csv": big_csv})},
        {"name": "barezip extracts the chosen entries into a location",
         "run": ["barezip.exe", ".\\files.zip", "out", "readme.txt", "*.gif", "word\\"],
         "inputs": {"files.zip": files}, "stdout": b"",
         "written": {"out/" + n: file_parts[n] for n in
                     ["readme.txt", "docs/readme.txt", "img/a.gif", "word/document.xml"]}},
        {"name": "an absolute location with a drive",
         "run": ["barezip.exe", ".\\files.zip", "{DIR}\\abs", "readme.txt"],
         "inputs": {"files.zip": files}, "stdout": b"",
         "written": {"abs/" + n: file_parts[n] for n in ["readme.txt", "docs/readme.txt"]}},
        {"name": "names beyond the ANSI code page, in folders of their own",
         "run": ["barezip.exe", ".\\names.zip"], "inputs": {"names.zip": names}, "stdout": b"",
         "written": Members(names)},
        {"name": "an encrypted entry: no window can ask, so the prompt's default answer holds",
         "run": ["barezip.exe", ".\\locked.zip", "out"], "inputs": {"locked.zip": locked},
         "stdout": b"\r\nError occurred when extracting file(s)\r\nskipping: s.txt  incorrect or "
                   b"missing password\r\n",
         "stderr": b"[Quenor Orvane v3.1...Input Password] Protected:   s.txt (no dialog: Cancel)"
                   b"\r\n",
         "written": {}},
        {"name": "an entry that climbs out of the target folder is refused",
         "run": ["barezip.exe", ".\\hostile.zip"], "inputs": {"hostile.zip": hostile},
         "stdout": b"\r\nError occurred when extracting file(s)\r\nskipping: ..\\escaped.txt  name "
                   b"is absolute, has a drive or \"..\" (outside the target folder)\r\n",
         "written": {"ok.txt": b"inside\r\n"}, "outside": "escaped.txt"},
        {"name": "an archive cut short: entries recovered from their local headers",
         "run": ["barezip.exe", ".\\cut.zip", "cutout"], "inputs": {"cut.zip": cut},
         "stdout": b"This archive is not a valid Zip archive\r\nEntries recovered from local "
                   b"headers: 2\r\n\r\nError occurred when extracting file(s)\r\nerror:  no central "
                   b"directory in {DIR}\\.\\cut.zip; 2 entries recovered from their local "
                   b"headers\r\n",
         "written": {"cutout/" + n: d for n, d in whole_cut.items()}},
    ]


class Wine:
    def __init__(self, prefix):
        self.program = os.environ.get("WINE", "wine")
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)  # no window may wait for an answer

    def Run(self, args, cwd, timeout=120):
        return subprocess.run([self.program] + args, cwd=cwd, env=self.env, capture_output=True,
                              timeout=timeout)


def MadePrefix(work, attempts=3):
    """A prefix of the run's own that runs programs, made once before timing. A prefix whose
    making failed (seen once: made in under 3 s, after which no program gave any output) is made
    again from nothing; None when none runs a program."""
    for attempt in range(attempts):
        prefix = os.path.join(work, "prefix%d" % attempt)
        wine = Wine(prefix)
        wine.Run(["wineboot", "--init"], work, timeout=300)
        # Once the prefix's own start-up is over, the server stays up between the cases: each run
        # then starts in a fraction of the time.
        subprocess.run(["wineserver", "-w"], env=wine.env, check=False, timeout=300)
        subprocess.run(["wineserver", "-p"], env=wine.env, check=False, timeout=60)
        # The first program started brings up the prefix's background services, which keep its
        # output open for as long as they live: they get none of a case's.
        subprocess.run([wine.program, "cmd", "/c", "exit"], env=wine.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       check=False)
        try:
            ready = wine.Run(["cmd", "/c", "echo", "ready"], work, timeout=120).stdout
        except subprocess.TimeoutExpired:
            ready = b""
        if b"ready" in ready:
            return wine
        print("wine prefix %d runs no program: made again" % attempt)
        subprocess.run(["wineserver", "-k"], env=wine.env, check=False)
        shutil.rmtree(prefix, ignore_errors=True)
    return None


def WindowsPath(path):
    """The folder as a Windows program under Wine sees it: the Unix root is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def Listing(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = open(path, "rb").read()
    return found


def RunCase(case, wine, bin_dir, base):
    folder = os.path.join(base, "case")
    os.makedirs(folder)
    for name, data in case["inputs"].items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    program = os.path.join(bin_dir, case["run"][0])
    where = WindowsPath(folder)
    result = wine.Run([program] + [a.replace("{DIR}", where) for a in case["run"][1:]], folder)
    problems = []
    expected = case["stdout"].replace(b"{DIR}", where.encode())
    if result.stdout != expected:
        problems.append("standard output\n  expected %r\n  got      %r" % (expected, result.stdout))
    if "stderr" in case and result.stderr != case["stderr"]:
        problems.append("standard error\n  expected %r\n  got      %r" % (case["stderr"], result.stderr))
    written = {n: d for n, d in Listing(folder).items() if n not in case["inputs"]}
    for name in sorted(set(written) | set(case["written"])):
        if name not in written:
            problems.append("not written: " + name)
        elif name not in case["written"]:
            problems.append("written but not expected: " + name)
        elif written[name] != case["written"][name]:
            problems.append("wrong bytes in %s: %r" % (name, written[name][:200]))
    if "outside" in case and os.path.exists(os.path.join(base, case["outside"])):
        problems.append("written outside the target folder: " + case["outside"])
    return problems


def RegistryCase(wine, bin_dir, base):
    """A run records the user who first ran the programs in the machine's part of the registry."""
    wine.Run(["reg", "delete", SETTINGS_KEY, "/f"], base)
    wine.Run([os.path.join(bin_dir, "docsalv.exe")], base)
    query = wine.Run(["reg", "query", SETTINGS_KEY, "/v", "Installed By"], base)
    if b"Installed By" not in query.stdout or b"REG_SZ" not in query.stdout:
        return ["no \"Installed By\" value under %s: %r" % (SETTINGS_KEY, query.stdout)]
    return []


def StartScreen():
    """A virtual screen on a display number the X server picks itself, and that number."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        number = answer.readline().strip()
    return server, (":" + number if number else None)


def DialogCase(wine, bin_dir, base):
    """With a screen, the password prompt is a real dialog: the password typed into it opens the
    entry. Run last: the Wine server is restarted to take the screen."""
    server, display = StartScreen()
    try:
        if display is None:
            return ["the X server did not start"]
        subprocess.run(["wineserver", "-k"], env=wine.env, check=False)
        env = dict(wine.env, DISPLAY=display)
        folder = os.path.join(base, "case")
        os.makedirs(folder)
        with open(os.path.join(folder, "locked.zip"), "wb") as out:
            out.write(fixtures.Encrypted(password=b"SECRET"))
        run = subprocess.Popen([wine.program, os.path.join(bin_dir, "barezip.exe"), ".\\locked.zip",
                                "out"], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        found = subprocess.run(["xdotool", "search", "--sync", "--name",
                                "Quenor Orvane v3.1...Input Password"], env=env,
                               capture_output=True, timeout=90)
        if found.returncode != 0:
            run.kill()
            return ["no password dialog appeared"]
        subprocess.run(["xdotool", "type", "--delay", "30", "SECRET"], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        stdout, stderr = run.communicate(timeout=90)
        problems = []
        if stdout != b"" or stderr != b"":
            problems.append("output %r, errors %r" % (stdout, stderr))
        written = Listing(folder)
        if written.get("out/s.txt") != b"secret text\r\n":
            problems.append("out/s.txt not extracted with its text: %r" % written.get("out/s.txt"))
        return problems
    finally:
        # Ended as asked, the server takes its lock file away with it.
        server.terminate()
        server.wait()


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--keep", action="store_true", help="keep the folders of the cases")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    for name in ["docsalv.exe", "barezip.exe", "UNZENGINE.DLL", "ZIPENGINE.DLL"]:
        if not os.path.exists(os.path.join(bin_dir, name)):
            sys.exit("%s missing in %s: build the windows preset first" % (name, bin_dir))
    for tool in [os.environ.get("WINE", "wine"), "wineserver", "Xvfb", "xdotool"]:
        if shutil.which(tool) is None:
            sys.exit("%s missing: scripts/setup.sh installs it" % tool)
    work = tempfile.mkdtemp(prefix="wine-e2e-")
    start = time.monotonic()
    wine = MadePrefix(work)
    if wine is None:
        print("no wine prefix could be made")
        return 1
    print("wine prefix made in %.1f s" % (time.monotonic() - start))
    failures = 0
    cases = [(c["name"], lambda c=c, b=None: RunCase(c, wine, bin_dir, b)) for c in Cases()]
    cases.append(("the registry holds the settings", lambda b=None: RegistryCase(wine, bin_dir, b)))
    cases.append(("with a screen, the password is typed into a real dialog",
                  lambda b=None: DialogCase(wine, bin_dir, b)))
    for number, (name, run) in enumerate(cases):
        base = os.path.join(work, "%02d" % number)
        os.makedirs(base)
        start = time.monotonic()
        try:
            problems = run(b=base)
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
            problems = ["timed out (a message box waiting for an answer?)"]
        took = time.monotonic() - start
        print("%s %s (%.1f s)" % ("ok  " if not problems else "FAIL", name, took))
        for problem in problems:
            print("     " + problem)
        failures += bool(problems)
    subprocess.run(["wineserver", "-k"], env=wine.env, check=False)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("%d of %d cases failed" % (failures, len(cases)) if failures else
          "all %d cases passed" % len(cases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(Main())
