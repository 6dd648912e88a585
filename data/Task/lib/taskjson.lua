-- A small JSON reader for the task table: objects, arrays, strings (with the usual escapes, \u as
-- UTF-8), numbers, true, false and null. A malformed text raises an error naming the position.
local taskjson = {}

local function fail(text, at, what)
  error("task data: " .. what .. " at character " .. at .. " of " .. #text, 0)
end

local function skip(text, at)
  local _, stop = string.find(text, "^[ \t\r\n]*", at)
  return stop + 1
end

local function utf8char(code)
  if code < 0x80 then return string.char(code) end
  if code < 0x800 then
    return string.char(0xC0 | (code >> 6), 0x80 | (code & 0x3F))
  end
  return string.char(0xE0 | (code >> 12), 0x80 | ((code >> 6) & 0x3F), 0x80 | (code & 0x3F))
end

local readValue

local function readString(text, at)
  local parts = {}
  local i = at + 1
  while true do
    local c = string.sub(text, i, i)
    if c == "" then fail(text, i, "unterminated string") end
    if c == '"' then return table.concat(parts), i + 1 end
    if c == "\\" then
      local e = string.sub(text, i + 1, i + 1)
      local map = { ['"'] = '"', ["\\"] = "\\", ["/"] = "/", b = "\b", f = "\f", n = "\n", r = "\r", t = "\t" }
      if map[e] then
        parts[#parts + 1] = map[e]
        i = i + 2
      elseif e == "u" then
        local hex = string.sub(text, i + 2, i + 5)
        if not string.match(hex, "^%x%x%x%x$") then fail(text, i, "bad \\u escape") end
        parts[#parts + 1] = utf8char(tonumber(hex, 16))
        i = i + 6
      else
        fail(text, i, "bad escape")
      end
    else
      parts[#parts + 1] = c
      i = i + 1
    end
  end
end

local function readNumber(text, at)
  local s, e = string.find(text, "^-?%d+%.?%d*[eE]?[-+]?%d*", at)
  if not s then fail(text, at, "bad number") end
  local value = math.tointeger(tonumber(string.sub(text, s, e))) or tonumber(string.sub(text, s, e))
  if value == nil then fail(text, at, "bad number") end
  return value, e + 1
end

readValue = function(text, at, depth)
  if depth > 50 then fail(text, at, "nesting too deep") end
  at = skip(text, at)
  local c = string.sub(text, at, at)
  if c == "{" then
    local object = {}
    at = skip(text, at + 1)
    if string.sub(text, at, at) == "}" then return object, at + 1 end
    while true do
      at = skip(text, at)
      if string.sub(text, at, at) ~= '"' then fail(text, at, "expected a key") end
      local key
      key, at = readString(text, at)
      at = skip(text, at)
      if string.sub(text, at, at) ~= ":" then fail(text, at, "expected ':'") end
      object[key], at = readValue(text, at + 1, depth + 1)
      at = skip(text, at)
      local sep = string.sub(text, at, at)
      if sep == "}" then return object, at + 1 end
      if sep ~= "," then fail(text, at, "expected ',' or '}'") end
      at = at + 1
    end
  elseif c == "[" then
    local array = {}
    at = skip(text, at + 1)
    if string.sub(text, at, at) == "]" then return array, at + 1 end
    while true do
      array[#array + 1], at = readValue(text, at, depth + 1)
      at = skip(text, at)
      local sep = string.sub(text, at, at)
      if sep == "]" then return array, at + 1 end
      if sep ~= "," then fail(text, at, "expected ',' or ']'") end
      at = at + 1
    end
  elseif c == '"' then
    return readString(text, at)
  elseif string.sub(text, at, at + 3) == "true" then
    return true, at + 4
  elseif string.sub(text, at, at + 4) == "false" then
    return false, at + 5
  elseif string.sub(text, at, at + 3) == "null" then
    return nil, at + 4
  end
  return readNumber(text, at)
end

function taskjson.decode(text)
  if type(text) ~= "string" then error("task data: the table is not text", 0) end
  local value, at = readValue(text, 1, 0)
  at = skip(text, at)
  if at <= #text then fail(text, at, "text after the value") end
  return value
end

return taskjson
