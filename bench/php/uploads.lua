-- wrk script for bench/php_servers_load.sh: POSTs the picture UPLOAD as the multipart
-- field "picture" (width 200) to the page, every EVERY-th request the broken picture
-- BROKEN instead (EVERY 0: never), and stops each thread after its share of TOTAL answers.
-- Counts the answers by status; done() prints them as "status N" lines.
local boundary = "pictora-bench-boundary"
local function body(path)
  local f = assert(io.open(path, "rb"))
  local data = f:read("*a")
  f:close()
  return "--" .. boundary .. "\r\nContent-Disposition: form-data; name=\"width\"\r\n\r\n200\r\n" ..
      "--" .. boundary .. "\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"p.jpg\"\r\n" ..
      "Content-Type: image/jpeg\r\n\r\n" .. data .. "\r\n--" .. boundary .. "--\r\n"
end

local threads = {}
function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end

local good, broken, every, quota
local sent, answered, statuses = 0, 0, {}
function init(args)
  local headers = {["Content-Type"] = "multipart/form-data; boundary=" .. boundary}
  good = wrk.format("POST", wrk.path, headers, body(os.getenv("UPLOAD")))
  broken = wrk.format("POST", wrk.path, headers, body(os.getenv("BROKEN")))
  every = tonumber(os.getenv("EVERY"))
  local total, count = tonumber(os.getenv("TOTAL")), tonumber(os.getenv("THREADS"))
  quota = math.floor(total / count) + ((id < total % count) and 1 or 0)
end

function request()
  sent = sent + 1
  if every > 0 and sent % every == 0 then return broken end
  return good
end

function response(status, headers, body)
  answered = answered + 1
  statuses[status] = (statuses[status] or 0) + 1
  if answered >= quota then wrk.thread:stop() end
end

function done(summary, latency, requests)
  local totals = {}
  for _, thread in ipairs(threads) do
    for status, n in pairs(thread:get("statuses")) do totals[status] = (totals[status] or 0) + n end
  end
  for status, n in pairs(totals) do io.write(string.format("status %d %d\n", status, n)) end
  io.write(string.format("errors %d %d %d %d %d\n", summary.errors.connect, summary.errors.read,
    summary.errors.write, summary.errors.timeout, summary.errors.status))
  io.write(string.format("answers %d in %.3f s\n", summary.requests, summary.duration / 1e6))
end
