-- The rules of the daily tasks. The client calls these functions by name; times come in as
-- arguments (the interpreter has no clock): seconds since 1970-01-01 UTC.
local taskjson = require("taskjson")

local M = {}

local MANAGER_VERSION = "1.0.0"
local SECONDS_PER_DAY = 86400

local tasks = {}
local order = {}
local infoVersion = ""

local function task(tid)
  local found = tasks[math.tointeger(tid) or tid]
  if found == nil then error("unknown task id " .. tostring(tid), 0) end
  return found
end

function M.load(text)
  local data = taskjson.decode(text)
  if type(data) ~= "table" or type(data.tasks) ~= "table" then
    error("task data: no task list", 0)
  end
  tasks, order = {}, {}
  infoVersion = tostring(data.version or "")
  for _, entry in ipairs(data.tasks) do
    local tid = math.tointeger(entry.tid)
    if tid == nil then error("task data: a task without a whole-number tid", 0) end
    if tasks[tid] ~= nil then error("task data: task " .. tid .. " listed twice", 0) end
    tasks[tid] = entry
    order[#order + 1] = tid
  end
end

function M.getAllTid()
  local ids = {}
  for i, tid in ipairs(order) do ids[i] = tid end
  return ids
end

function M.getTaskManagerVersion() return MANAGER_VERSION end
function M.getTaskInfoVersion() return infoVersion end

-- Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
local function daysFromCivil(y, m, d)
  if m <= 2 then y = y - 1 end
  local era = (y >= 0 and y or y - 399) // 400
  local yoe = y - era * 400
  local mp = (m + 9) % 12
  local doy = (153 * mp + 2) // 5 + d - 1
  local doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
  return era * 146097 + doe - 719468
end

function M.transferTimestampToSecOffset(year, month, day, hour, minute, second)
  return daysFromCivil(year, month, day) * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second
end

-- A daily task comes back once the day's refresh time (seconds after midnight UTC) has passed since
-- it was done; a "once" task never comes back.
function M.checkIfTaskAvailable(tid, completedIds, completedSeconds, now, dailyRefresh)
  local entry = task(tid)
  local done = false
  for _, id in ipairs(completedIds) do
    if id == tid then done = true break end
  end
  if not done then return true end
  if entry.refresh == "once" then return false end
  local refresh = dailyRefresh or 0
  local lastRefresh = ((now - refresh) // SECONDS_PER_DAY) * SECONDS_PER_DAY + refresh
  return completedSeconds < lastRefresh
end

function M.getConditionByTaskId(tid) return task(tid).condition or "" end
function M.getDescriptionByTaskId(tid) return task(tid).description or "" end

function M.getObjectsByTaskId(tid)
  local objects = {}
  for i, object in ipairs(task(tid).objects or {}) do
    objects[i] = { name = object.name, amount = object.amount }
  end
  return objects
end

function M.getRewardsByTaskId(tid) return task(tid).rewards or {} end

function M.checkIfTaskToComplete(tid, counts)
  local have = {}
  for _, count in ipairs(counts) do have[count.name] = count.amount or 0 end
  for _, object in ipairs(task(tid).objects or {}) do
    if (have[object.name] or 0) < (object.amount or 1) then return false end
  end
  return true
end

return M
