// The demo page: sends the form to /api/run and shows the JPEG that comes back beside
// the original, or the component's message when the method returned 0.
"use strict";

const $ = (id) => document.getElementById(id);
let info = null;
let originalUrl = null;

function formatBytes(n) {
  return n < 10240 ? `${n} bytes` : `${(n / 1024).toFixed(1)} KiB (${n} bytes)`;
}

// A limit as a person reads it: "8 MiB", "1.5 MiB".
function mib(n) {
  const value = n / (1024 * 1024);
  return Number.isInteger(value) ? `${value} MiB` : `${value.toFixed(1)} MiB`;
}

function sizeText(size, bytes) {
  const pixels = size ? `${size[0]} × ${size[1]} pixels, ` : "";
  return `(${pixels}${formatBytes(bytes)})`;
}

// The component's message, and under it its English explanation when there is one.
function showMessage(text, explanation) {
  $("message-text").textContent = text || "";
  $("explanation").textContent = explanation || "";
  $("explanation").hidden = !explanation;
  $("message").hidden = !text;
}

function showNotes(notes) {
  const list = $("notes");
  list.replaceChildren(...(notes || []).map((text) => {
    const item = document.createElement("li");
    item.textContent = text;
    return item;
  }));
  list.hidden = !(notes && notes.length);
}

// Further pictures of an operation (the mask of the diagnostics), each in a figure.
function showMorePictures(pictures) {
  const box = $("more-pictures");
  box.replaceChildren(...(pictures || []).map((p) => {
    const figure = document.createElement("figure");
    const caption = document.createElement("figcaption");
    caption.textContent = p.title;
    const img = document.createElement("img");
    img.src = `data:${p.type};base64,${p.data}`;
    img.alt = p.title;
    figure.append(caption, img);
    return figure;
  }));
  box.hidden = !(pictures && pictures.length);
}

// Browsers may not show these; the component reads them, so it makes the preview.
const NEEDS_PREVIEW = /\.(heic|heif|avif|wmf|emf)$/i;

async function previewByComponent(file, img) {
  const form = new FormData();
  form.append("operation", "preview");
  form.append("source_choice", "upload");
  form.append("Quality", "90");
  form.append("source", file);
  $("original-note").textContent = "Making a preview with the component…";
  $("original-note").hidden = false;
  try {
    const answer = await (await fetch("/api/run", { method: "POST", body: form })).json();
    if (!answer.ok) {
      $("original-note").textContent = `No preview: ${answer.message}` +
        (answer.explanation ? ` (${answer.explanation})` : "");
      return;
    }
    img.src = `data:image/jpeg;base64,${answer.result.jpeg}`;
    const [w, h] = answer.original.size || [0, 0];
    $("original-note").textContent = `Preview made by the component from the ${w} × ${h} ` +
      `picture: this browser does not show ${file.name.split(".").pop().toUpperCase()} files itself.`;
    $("original-info").textContent = sizeText(answer.original.size, answer.original.bytes);
  } catch (e) {
    $("original-note").textContent = `No preview: ${e}`;
  }
}

// Files over the server's limits are refused here, before anything is sent.
function tooLarge(form) {
  let total = 0;
  for (const [name, value] of form.entries()) {
    if (!(value instanceof File) || value.size === 0) continue;
    total += value.size;
    if (value.size > info.limits.file) {
      return `${value.name} is ${mib(value.size)}; a picture may hold at most ${mib(info.limits.file)}.`;
    }
  }
  if (total > info.limits.body) {
    return `The pictures hold ${mib(total)} together; a request may hold at most ${mib(info.limits.body)}.`;
  }
  return null;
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
}

function showOriginal() {
  const choice = $("source-choice").value;
  const upload = choice === "upload";
  $("source-upload-label").hidden = !upload;
  if (originalUrl) URL.revokeObjectURL(originalUrl);
  originalUrl = null;
  const img = $("original-img");
  // A new picture makes the last answer stale.
  showMessage("");
  showNotes([]);
  showMorePictures([]);
  clearResult();
  $("original-note").hidden = true;
  img.onerror = null;
  if (upload) {
    const file = $("source-upload").files[0];
    if (!file) { img.removeAttribute("src"); $("original-info").textContent = ""; return; }
    $("original-info").textContent = sizeText(null, file.size);
    if (file.size > info.limits.file) {
      img.removeAttribute("src");
      showMessage(`${file.name} is ${mib(file.size)}; a picture may hold at most ${mib(info.limits.file)}.`);
      return;
    }
    if (NEEDS_PREVIEW.test(file.name) || /image\/(heic|heif|avif)/.test(file.type)) {
      img.removeAttribute("src");
      previewByComponent(file, img);
      return;
    }
    // Anything else the browser cannot show is previewed by the component too.
    img.onerror = () => { img.onerror = null; previewByComponent(file, img); };
    originalUrl = URL.createObjectURL(file);
    img.src = originalUrl;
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
  showNotes([]);
  showMorePictures([]);
  clearResult();
  const refused = tooLarge(new FormData($("form")));
  if (refused) {
    showMessage(refused);
    return;
  }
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
    showNotes(answer.notes);
    if (!answer.ok) {
      showMessage(answer.message, answer.explanation);
      return;
    }
    const type = answer.result.type || "image/jpeg";
    const url = `data:${type};base64,${answer.result.jpeg}`;
    showMorePictures(answer.pictures);
    const img = $("result-img");
    img.src = url;
    img.hidden = false;
    $("result-info").textContent = sizeText(answer.result.size, answer.result.bytes);
    const link = $("download");
    link.href = url;
    const endings = { "image/bmp": "bmp", "image/webp": "webp", "image/avif": "avif", "image/png": "png" };
    link.download = `pictora-${answer.operation}.${endings[type] || "jpg"}`;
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
    if (op.name === "preview") continue; // asked for by the page itself, for uploads
    ops.add(new Option(op.label, op.name));
  }
  $("limits").textContent = `Up to ${mib(info.limits.file)} a picture and ` +
    `${mib(info.limits.body)} a request; results up to ${info.limits.side} pixels a side.`;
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
