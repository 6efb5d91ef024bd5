// What pravik.exe carries, read from the file itself: a program of the
// graphical kind (no console window), needing no DLL beyond the system's
// own, with the six icon sizes, the Hebrew version block and the manifest.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const { execFileSync } = require("child_process");
const { BIN, WINE } = require("../server/lib/harness");

test("pravik.exe: GUI subsystem, system DLLs only, icon, Hebrew version block, manifest",
  { skip: !WINE && "reads the Windows build's executable" }, () => {
  const info = execFileSync("x86_64-w64-mingw32-objdump", ["-p", BIN], { encoding: "utf8", maxBuffer: 256 << 20 });
  assert.match(info, /Subsystem\s+00000002\s+\(Windows GUI\)/);
  const dlls = [...info.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase()).sort();
  // Loaded from the system; user32, shell32 and ole32 are bound by name at run time.
  assert.deepEqual(dlls, ["advapi32.dll", "bcrypt.dll", "kernel32.dll", "msvcrt.dll", "mswsock.dll", "winhttp.dll", "ws2_32.dll"]);

  const exe = fs.readFileSync(BIN);
  const utf16 = (s) => Buffer.from(s, "utf16le");
  // The version block: Hebrew (040D) in Unicode (04B0), version 1.1.1.0, Hebrew text.
  for (const s of ["040D04B0", "1.1.1.0", "Pravik", "תוכניות חינוכיות יחידניות"])
    assert.ok(exe.includes(utf16(s)), `version block holds ${s}`);
  // The icon: six images of 32 bits each, PNG-stored, 256 to 16 pixels.
  const pngs = [];
  for (let at = exe.indexOf("\x89PNG\r\n\x1a\n", 0, "latin1"); at >= 0; at = exe.indexOf("\x89PNG\r\n\x1a\n", at + 8, "latin1"))
    pngs.push(exe.readUInt32BE(at + 16));
  for (const size of [256, 64, 48, 32, 24, 16]) assert.ok(pngs.includes(size), `an icon of ${size} pixels`);
  // The manifest: UTF-8 as the process code page, per-monitor DPI awareness, common controls 6.
  const text = exe.toString("latin1");
  assert.match(text, /<activeCodePage[^>]*>UTF-8<\/activeCodePage>/);
  assert.match(text, /<dpiAwareness[^>]*>PerMonitorV2<\/dpiAwareness>/);
  assert.match(text, /name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"/);
});
