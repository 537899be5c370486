// The demo page: sends the form to /api/run and shows the picture that comes back (JPEG,
// WebP, AVIF or PNG) beside the original, or the component's message when the method
// returned 0.
"use strict";

const $ = (id) => document.getElementById(id);
let info = null;
let originalUrl = null;

function formatBytes(n) {
  return n < 10240 ? `${n} bytes` : `${(n / 1024).toFixed(1)} KiB (${n} bytes)`;
}

function sizeText(size, bytes) {
  const pixels = size ? `${size[0]} × ${size[1]} pixels, ` : "";
  return `(${pixels}${formatBytes(bytes)})`;
}

function showMessage(text) {
  const box = $("message");
  box.textContent = text || "";
  box.hidden = !text;
}

function currentOperation() {
  return info.operations.find((op) => op.name === $("operation").value);
}

// Only the chosen operation's fieldset is enabled, so only its fields are sent.
function showParams() {
  const op = currentOperation();
  for (const set of document.querySelectorAll("fieldset.params")) {
    const mine = set.dataset.op === op.name;
    set.hidden = !mine;
    set.disabled = !mine;
  }
  const note = $("unavailable");
  note.hidden = op.available;
  note.textContent = op.available ? "" :
    `${op.member} is not in this build of the component yet; running it shows the component's answer.`;
}

function showOriginal() {
  const choice = $("source-choice").value;
  const upload = choice === "upload";
  $("source-upload-label").hidden = !upload;
  if (originalUrl) URL.revokeObjectURL(originalUrl);
  originalUrl = null;
  const img = $("original-img");
  if (upload) {
    const file = $("source-upload").files[0];
    if (!file) { img.removeAttribute("src"); $("original-info").textContent = ""; return; }
    originalUrl = URL.createObjectURL(file);
    img.src = originalUrl;
    $("original-info").textContent = sizeText(null, file.size);
  } else {
    const sample = info.samples.find((s) => s.name === choice);
    img.src = `/samples/${encodeURIComponent(choice)}`;
    $("original-info").textContent = sizeText(sample.size, sample.bytes);
  }
}

function showUploadChoices() {
  for (const select of document.querySelectorAll("select.upload-choice")) {
    $(select.dataset.upload).parentElement.hidden = select.value !== "upload";
  }
}

function clearResult() {
  $("result-img").hidden = true;
  $("result-img").removeAttribute("src");
  $("download").hidden = true;
  $("result-info").textContent = "";
}

async function run(event) {
  event.preventDefault();
  showMessage("");
  clearResult();
  $("run").disabled = true;
  document.body.classList.add("busy");
  try {
    const response = await fetch("/api/run", { method: "POST", body: new FormData($("form")) });
    const answer = await response.json();
    if (answer.original) {
      $("original-info").textContent = sizeText(answer.original.size, answer.original.bytes);
    }
    if (answer.script) {
      $("script").textContent = answer.script.join("\n");
      $("php-script").textContent = (answer.php || []).join("\n");
      $("script-box").hidden = false;
    }
    if (!answer.ok) {
      showMessage(answer.message);
      return;
    }
    const url = `data:${answer.result.type || "image/jpeg"};base64,${answer.result.jpeg}`;
    const img = $("result-img");
    img.src = url;
    img.hidden = false;
    $("result-info").textContent = sizeText(answer.result.size, answer.result.bytes);
    const link = $("download");
    link.href = url;
    link.download = `pictora-${answer.operation}.${answer.result.ending || "jpg"}`;
    link.hidden = false;
  } catch (e) {
    showMessage(`The server did not answer: ${e}`);
  } finally {
    $("run").disabled = false;
    document.body.classList.remove("busy");
  }
}

async function start() {
  info = await (await fetch("/api/info")).json();
  const sources = $("source-choice");
  for (const s of info.samples.filter((s) => s.kind === "source")) {
    sources.add(new Option(`sample: ${s.name}`, s.name));
  }
  sources.add(new Option("upload a file…", "upload"));
  const ops = $("operation");
  for (const op of info.operations) {
    ops.add(new Option(op.available ? op.label : `${op.label} (not yet built)`, op.name));
  }
  $("copyright").textContent = info.copyright.split(/\r\n/).join(" · ");
  sources.addEventListener("change", showOriginal);
  $("source-upload").addEventListener("change", showOriginal);
  ops.addEventListener("change", showParams);
  for (const select of document.querySelectorAll("select.upload-choice")) {
    select.addEventListener("change", showUploadChoices);
  }
  $("form").addEventListener("submit", run);
  showParams();
  showOriginal();
  showUploadChoices();
  document.body.dataset.ready = "1";
}

start().catch((e) => showMessage(`The page could not start: ${e}`));
