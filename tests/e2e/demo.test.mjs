// Drives the demo page in Debian's headless Chromium as a person would: uploads a picture
// made here, runs each operation, and checks the JPEG that appears in the page.
//
// PICTORA_DEMO_URL names a running server; without it the test starts demo/server.py on a
// free port itself. CHROMIUM names the browser; without it, chromium is taken from PATH.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const OUT = path.join(ROOT, "build", "e2e");
const NO_PICTURE = "装载文件失败,请检查原文件的合法性";
const SOURCE = { width: 320, height: 240 };

let base, serverProcess, context, page, userDataDir;

// A 24-bit BMP: a red-to-blue ramp across, green growing downwards, with a white square
// near the top-left corner so a turn or a crop is visible in the screenshot.
function makeBmp(width, height) {
  const stride = (3 * width + 3) & ~3;
  const buf = Buffer.alloc(54 + stride * height);
  buf.write("BM", 0, "latin1");
  buf.writeUInt32LE(buf.length, 2);
  buf.writeUInt32LE(54, 10);
  buf.writeUInt32LE(40, 14);
  buf.writeInt32LE(width, 18);
  buf.writeInt32LE(height, 22);
  buf.writeUInt16LE(1, 26);
  buf.writeUInt16LE(24, 28);
  buf.writeUInt32LE(stride * height, 34);
  for (let y = 0; y < height; y++) {
    const row = 54 + (height - 1 - y) * stride; // bottom-up rows
    for (let x = 0; x < width; x++) {
      const mark = x >= 20 && x < 80 && y >= 20 && y < 80;
      const r = mark ? 255 : Math.round((255 * (width - 1 - x)) / (width - 1));
      const g = mark ? 255 : Math.round((255 * y) / (height - 1));
      const b = mark ? 255 : Math.round((255 * x) / (width - 1));
      buf[row + 3 * x] = b;
      buf[row + 3 * x + 1] = g;
      buf[row + 3 * x + 2] = r;
    }
  }
  return buf;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error("chromium not found on PATH (install Debian's chromium or set CHROMIUM)");
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn("/usr/bin/python3",
      [path.join(ROOT, "demo", "server.py"), "--port", "0",
       "--samples", path.join(OUT, "samples")],
      { env: { ...process.env, PYTHONPATH: path.join(ROOT, "build", "python") },
        stdio: ["ignore", "pipe", "inherit"] });
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = seen.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ child, url: m[0] });
    });
    child.on("exit", (code) => reject(new Error(`demo server ended with ${code}`)));
  });
}

before(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  base = process.env.PICTORA_DEMO_URL;
  if (!base) ({ child: serverProcess, url: base } = await startServer());
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pictora-e2e-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox"); // root cannot use the sandbox
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(), headless: true, chromiumSandbox: true, args,
    viewport: { width: 1280, height: 900 },
  });
  page = context.pages()[0] ?? await context.newPage();
  await page.goto(base);
  await page.waitForSelector("body[data-ready='1']");
  await page.selectOption("#source-choice", "upload");
  await page.setInputFiles("#source-upload", {
    name: "ramp.bmp", mimeType: "image/bmp", buffer: makeBmp(SOURCE.width, SOURCE.height),
  });
});

after(async () => {
  await context?.close();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
  serverProcess?.kill();
});

// Sets the operation's fields, runs it, and reports what the page then shows.
async function run(operation, params = {}) {
  await page.selectOption("#operation", operation);
  for (const [name, value] of Object.entries(params)) {
    const field = page.locator(`fieldset[data-op="${operation}"] [name="${name}"]`);
    if (typeof value === "boolean") await field.setChecked(value);
    else if (await field.evaluate((e) => e.tagName === "SELECT")) await field.selectOption(String(value));
    else await field.fill(String(value));
  }
  await page.click("#run");
  await page.waitForFunction(() => !document.querySelector("#run").disabled &&
    (!document.querySelector("#result-img").hidden || !document.querySelector("#message").hidden));
  return page.evaluate(async () => {
    const img = document.querySelector("#result-img");
    const message = document.querySelector("#message");
    if (img.hidden) return { message: message.textContent };
    await img.decode(); // the JPEG really loads in the page
    return { width: img.naturalWidth, height: img.naturalHeight,
             info: document.querySelector("#result-info").textContent,
             original: document.querySelector("#original-info").textContent,
             download: document.querySelector("#download").getAttribute("download") };
  });
}

test("the page offers the picture, the operations and the component's copyright", async () => {
  const ops = await page.locator("#operation option").evaluateAll((o) => o.map((e) => e.value));
  assert.deepEqual(ops, ["thumbnail", "crop", "rotate", "text", "image", "png", "bitmap", "blur",
    "pipeline"]);
  assert.match(await page.textContent("#limits"), /Up to 8 MiB a picture and 12 MiB a request/);
  assert.match(await page.textContent("#copyright"), /Brindo Image Library7\.0/);
});

test("thumbnails by each sizing rule have the expected size", async () => {
  const cases = [
    [{ lngType: 0, w: 100, h: 30 }, 100, 30],
    [{ lngType: 1, w: 160, h: 0 }, 160, 120],
    [{ lngType: 2, w: 0, h: 60 }, 80, 60],
    [{ lngType: 3, w: 0.5, h: 0.25 }, 160, 60],
    [{ lngType: 1, w: 64, h: 0, form: "binary" }, 64, 48],
  ];
  for (const [params, width, height] of cases) {
    const shown = await run("thumbnail", { form: "file", ...params });
    assert.equal(shown.message, undefined, JSON.stringify(shown));
    assert.deepEqual([shown.width, shown.height], [width, height], JSON.stringify(params));
    assert.match(shown.info, new RegExp(`${width} × ${height} pixels, .*bytes`));
    assert.match(shown.original, /320 × 240 pixels/);
    assert.equal(shown.download, "pictora-thumbnail.jpg");
  }
});

test("the pipeline operation and the other formats show their pictures and lines", async () => {
  for (const format of ["webp", "avif", "png", "jpeg"]) {
    await page.selectOption("#format", format);
    const shown = await run("pipeline", { width: 200, line: "Pictora" });
    assert.equal(shown.message, undefined, JSON.stringify(shown));
    assert.deepEqual([shown.width, shown.height], [200, 150], format);
    assert.equal(shown.download, `pictora-pipeline.${format === "jpeg" ? "jpg" : format}`);
    if (format === "webp") await page.screenshot({ path: path.join(OUT, "pipeline.png"), fullPage: true });
  }
  assert.match(await page.textContent("#script"), /\.overlay\(badge, width=0\.15, anchor="top-right"/);
  assert.match(await page.textContent("#php-script"), /->overlay\(\$badge, width: 0\.15, anchor: 'top-right'/);
  await page.selectOption("#format", "webp");
  const converted = await run("crop", { lLeft: 40, lTop: 30, lWidth: 100, lHeight: 50 });
  assert.deepEqual([converted.width, converted.height], [100, 50], JSON.stringify(converted));
  assert.equal(converted.download, "pictora-crop.webp");
  assert.match(await page.textContent("#php-script"), /Pictora\\Image::fromBytes\(\$jpeg\)->toBytes\('webp', quality: 75\);/);
  await page.selectOption("#format", "jpeg");
});

test("a crop has the size of its rectangle", async () => {
  const shown = await run("crop", { lLeft: 40, lTop: 30, lWidth: 100, lHeight: 50 });
  assert.deepEqual([shown.width, shown.height], [100, 50], JSON.stringify(shown));
});

test("a quarter turn swaps width and height", async () => {
  const shown = await run("rotate", { nAngle: 90, bgColor: "#ffffff", autoSize: true });
  assert.deepEqual([shown.width, shown.height], [SOURCE.height, SOURCE.width],
    JSON.stringify(shown));
  await page.screenshot({ path: path.join(OUT, "rotate.png"), fullPage: true });
  const kept = await run("rotate", { nAngle: 30, autoSize: false });
  assert.deepEqual([kept.width, kept.height], [SOURCE.width, SOURCE.height]);
});

test("the cImage operation greys, mirrors, turns and resamples", async () => {
  const shown = await run("bitmap", { Greyscale: true, mirror: "left-right", Degrees: 90,
    lWidth: 120, lHeight: 0 });
  // 320 x 240 turned a quarter is 240 x 320; 120 wide keeps the proportion.
  assert.deepEqual([shown.width, shown.height], [120, 160], JSON.stringify(shown));
  const spread = await page.evaluate(() => {
    const img = document.querySelector("#result-img");
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth, canvas.height = img.naturalHeight;
    const g = canvas.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
    let worst = 0;
    for (let i = 0; i < d.length; i += 4) {
      worst = Math.max(worst, Math.abs(d[i] - d[i + 1]), Math.abs(d[i + 1] - d[i + 2]));
    }
    return worst;
  });
  assert.ok(spread <= 2, `grey pixels differ by ${spread} between channels`);
  assert.match(await page.textContent("#script"), /img = img\.Rotate\(90\)/);
  assert.match(await page.textContent("#php-script"), /\$img = \$img->Rotate\(90\);/);
  await page.screenshot({ path: path.join(OUT, "bitmap.png"), fullPage: true });
});

// The colour of pixel (x, y) of a picture the page shows, as the browser decoded it.
function pixelOf(selector, x, y) {
  return page.evaluate(([selector, x, y]) => {
    const img = document.querySelector(selector);
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth, canvas.height = img.naturalHeight;
    const g = canvas.getContext("2d");
    g.drawImage(img, 0, 0);
    return Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
  }, [selector, x, y]);
}

test("the blur operation shows Test2's blurred BMP and DebugInfo's mask as pictures", async () => {
  const shown = await run("blur", { BlurValue: 3, crMask: "#ffffff" });
  assert.deepEqual([shown.width, shown.height], [SOURCE.width, SOURCE.height],
    JSON.stringify(shown));
  assert.equal(shown.download, "pictora-blur.bmp");
  assert.match(await page.getAttribute("#result-img", "src"), /^data:image\/bmp;base64,Qk/);
  const mask = page.locator("#more-pictures img");
  assert.equal(await mask.count(), 1);
  await mask.evaluate((img) => img.decode());
  assert.match(await page.textContent("#more-pictures"), /DebugInfo: the mask of crMask/);
  // The ramp's pure white square is black in the mask of white, the rest white.
  assert.deepEqual(await pixelOf("#more-pictures img", 50, 50), [0, 0, 0]);
  assert.deepEqual(await pixelOf("#more-pictures img", 200, 150), [255, 255, 255]);
  // Blurred: the square's sharp corner is softened, the ramp far from it barely changes.
  const corner = await pixelOf("#result-img", 80, 80);
  assert.ok(corner[0] < 250 && corner[0] > 100, `corner ${corner}`);
  assert.match(await page.textContent("#notes"), /box-blurs the picture over a square of 7 × 7/);
  assert.match(await page.textContent("#script"), /r\.Test2\('source', 'blurred\.bmp', 0, 0, 3\)/);
  assert.match(await page.textContent("#script"), /r\.DebugInfo\('source', 'mask\.bmp', 0xFFFFFF, 0, 3\)/);
  await page.screenshot({ path: path.join(OUT, "blur.png"), fullPage: true });
});

test("a crop reaching past the picture says what fills the outside", async () => {
  const shown = await run("crop", { lLeft: 260, lTop: 180, lWidth: 120, lHeight: 120 });
  assert.deepEqual([shown.width, shown.height], [120, 120], JSON.stringify(shown));
  assert.equal(await page.isVisible("#notes"), true);
  const note = await page.textContent("#notes");
  assert.match(note, /reaches past the 320 × 240 picture, so 75% of the result lies outside it/);
  assert.match(note, /colour-spectrum picture/);
  await page.screenshot({ path: path.join(OUT, "crop-outside.png"), fullPage: true });
  const inside = await run("crop", { lLeft: 10, lTop: 10, lWidth: 100, lHeight: 100 });
  assert.deepEqual([inside.width, inside.height], [100, 100]);
  assert.equal(await page.isHidden("#notes"), true);
});

test("the text watermark is placed from the picture's size and a failure is explained", async () => {
  const shown = await run("text", { strText: "Pictora", lTop: "", lLeft: "", TxtMarkHeight: "",
    nShadeBlur: 2, nShadeOpacity: 60 });
  assert.deepEqual([shown.width, shown.height], [SOURCE.width, SOURCE.height]);
  // 320 x 240: characters 16 pixels high (TxtMarkHeight 4), 10 pixels in from the bottom-left.
  const script = await page.textContent("#script");
  assert.match(script, /r\.TxtMarkHeight = 4/);
  assert.match(script, /r\.AddTxtMark\('result\.jpg', 'Pictora', 0xF4F4F4, 210, 10, /);
  const failed = await run("text", { strText: "Pictora", nShadeBlur: 5, nShadeOpacity: 100 });
  assert.match(failed.message, /6:溢出/);
  assert.equal(await page.isVisible("#explanation"), true);
  assert.match(await page.textContent("#explanation"),
    /Overflow in AddTxtMark.*6: 98, .*19: 105/);
  await page.screenshot({ path: path.join(OUT, "text-overflow.png"), fullPage: true });
});

test("each watermark keeps the picture's size", async () => {
  const params = {
    text: { strText: "Pictora 水印", nShadeDistance: 3, nShadeBlur: 2 },
    image: { mark_choice: "logo", mask_choice: "logo-mask", nOpacity: 60 },
    png: { png_choice: "badge", nOpacity: 80 },
  };
  for (const [op, values] of Object.entries(params)) {
    const shown = await run(op, values);
    assert.deepEqual([shown.width, shown.height], [SOURCE.width, SOURCE.height],
      `${op}: ${JSON.stringify(shown)}`);
  }
});

test("a file that is not a picture shows the component's message", async () => {
  await page.setInputFiles("#source-upload", {
    name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a picture\n"),
  });
  const shown = await run("thumbnail", { lngType: 1, w: 100, h: 0, form: "file" });
  assert.ok(shown.message?.includes(NO_PICTURE), JSON.stringify(shown));
  assert.equal(await page.isHidden("#result-img"), true);
});

// An 8-bit RGB PNG of the same ramp as makeBmp, for heif-enc to read.
function makePng(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xFFFFFFFF;
    for (const b of buf) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const raw = Buffer.alloc((3 * width + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = y * (3 * width + 1) + 1 + 3 * x;
      raw[at] = Math.round(255 * (1 - x / width));
      raw[at + 1] = Math.round(255 * y / height);
      raw[at + 2] = Math.round(255 * x / width);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8, header[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

test("a phone photo (HEIC) makes a thumbnail", async () => {
  fs.mkdirSync(OUT, { recursive: true });
  const png = path.join(OUT, "ramp.png"), heic = path.join(OUT, "ramp.heic");
  fs.writeFileSync(png, makePng(SOURCE.width, SOURCE.height));
  execFileSync("heif-enc", ["-q", "90", png, "-o", heic], { stdio: "ignore" });
  await page.setInputFiles("#source-upload", {
    name: "ramp.heic", mimeType: "image/heic", buffer: fs.readFileSync(heic),
  });
  // The browser shows no HEIC: the original beside the result is the component's preview.
  await page.waitForFunction(() =>
    /Preview made by the component/.test(document.querySelector("#original-note").textContent));
  const preview = await page.evaluate(async () => {
    const img = document.querySelector("#original-img");
    await img.decode();
    return [img.naturalWidth, img.naturalHeight, img.src.slice(0, 23)];
  });
  assert.deepEqual(preview, [SOURCE.width, SOURCE.height, "data:image/jpeg;base64,"]);
  assert.match(await page.textContent("#original-note"), /from the 320 × 240 picture: this browser does not show HEIC/);
  await page.screenshot({ path: path.join(OUT, "heic-preview.png"), fullPage: true });
  const shown = await run("thumbnail", { lngType: 1, w: 100, h: 0, form: "file" });
  assert.deepEqual([shown.width, shown.height], [100, 75], JSON.stringify(shown));
  const accepted = await page.getAttribute("#source-upload", "accept");
  for (const type of [".heic", ".avif", ".webp"]) assert.ok(accepted.includes(type), accepted);
});

// An EMF of 240 x 144 pixels at 96 dots per inch: an orange ellipse with no outline.
function makeEmf(width, height) {
  const record = (...words) => {
    const b = Buffer.alloc(4 * words.length);
    words.forEach((w, i) => b.writeUInt32LE(w >>> 0, 4 * i));
    return b;
  };
  const records = [
    record(39, 24, 1, 0, 0x3070F0, 0), // CREATEBRUSHINDIRECT 1
    record(37, 12, 1), // SELECTOBJECT 1
    record(37, 12, 0x80000008), // SELECTOBJECT the null pen
    record(42, 24, 20, 20, width - 20, height - 20), // ELLIPSE
    record(14, 20, 0, 16, 20), // EOF
  ];
  const total = 88 + records.reduce((n, r) => n + r.length, 0);
  const header = Buffer.alloc(88);
  [1, 88, 0, 0, width - 1, height - 1, 0, 0, Math.floor(width * 2540 / 96),
    Math.floor(height * 2540 / 96), 0x464D4520, 0x10000, total, records.length + 1]
    .forEach((w, i) => header.writeUInt32LE(w >>> 0, 4 * i));
  header.writeUInt16LE(2, 56);
  [960, 960, 254, 254].forEach((w, i) => header.writeUInt32LE(w, 72 + 4 * i));
  return Buffer.concat([header, ...records]);
}

test("a drawing (EMF) makes a thumbnail", async () => {
  await page.setInputFiles("#source-upload", {
    name: "chart.emf", mimeType: "image/emf", buffer: makeEmf(240, 144),
  });
  // No browser draws an EMF: the original is the component's preview of it.
  await page.waitForFunction(() =>
    /Preview made by the component/.test(document.querySelector("#original-note").textContent));
  assert.match(await page.textContent("#original-note"), /from the 240 × 144 picture: this browser does not show EMF/);
  const shown = await run("thumbnail", { lngType: 1, w: 120, h: 0, form: "file" });
  assert.deepEqual([shown.width, shown.height], [120, 72], JSON.stringify(shown));
  await page.screenshot({ path: path.join(OUT, "emf-thumbnail.png") });
  const accepted = await page.getAttribute("#source-upload", "accept");
  for (const type of [".wmf", ".emf"]) assert.ok(accepted.includes(type), accepted);
});

test("a file over the limit is refused in the page, before anything is sent", async () => {
  const sent = [];
  const watch = (request) => { if (request.url().endsWith("/api/run")) sent.push(request.url()); };
  page.on("request", watch);
  await page.setInputFiles("#source-upload", {
    name: "big.bmp", mimeType: "image/bmp", buffer: Buffer.alloc(9 * 1024 * 1024, 1),
  });
  const shown = await run("crop", { lLeft: 0, lTop: 0, lWidth: 10, lHeight: 10 });
  page.off("request", watch);
  assert.equal(shown.message.trim(), "big.bmp is 9 MiB; a picture may hold at most 8 MiB.");
  assert.deepEqual(sent, []);
});
