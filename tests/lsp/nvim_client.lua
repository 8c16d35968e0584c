-- Neovim's built-in LSP client against `velmo lsp`, headless: opens an
-- example script and its bench, edits the script to introduce an error,
-- and checks what the client received: diagnostics, a hover, a completion,
-- a definition (in the script, and from a bench's net to its drivers),
-- and the semantic tokens and folding ranges as plain
-- requests (Neovim 0.7 has no client features for those two).
--
--   VELMO_TOOL=build/tools/velmo VELMO_EXAMPLES=examples \
--     nvim --headless -u NONE -i NONE -c "luafile tests/lsp/nvim_client.lua"
--
-- Prints one line per check and quits with status 1 when one fails.

local tool = assert(os.getenv('VELMO_TOOL'), 'VELMO_TOOL is not set')
local examples = assert(os.getenv('VELMO_EXAMPLES'), 'VELMO_EXAMPLES is not set')
local failures = 0

local function check(what, ok, detail)
  io.stdout:write((ok and 'ok   ' or 'FAIL ') .. what .. (ok and '' or ('\n     ' .. vim.inspect(detail))) .. '\n')
  if not ok then failures = failures + 1 end
end

local function finish()
  io.stdout:flush()
  if failures > 0 then vim.cmd('cquit 1') else vim.cmd('qall!') end
end

-- Each publish, by document and version, as the client got it.
local published = {}
local client_id = vim.lsp.start_client({
  name = 'velmo',
  cmd = { tool, 'lsp' },
  root_dir = examples,
  handlers = {
    ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
      published[#published + 1] = result
      return vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
    end,
  },
})
check('the client starts velmo lsp', client_id ~= nil, client_id)
if not client_id then return finish() end

local function latest(uri)
  for i = #published, 1, -1 do
    if published[i].uri == uri then return published[i] end
  end
end

local function open(path, filetype)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.bo[buffer].filetype = filetype
  vim.lsp.buf_attach_client(buffer, client_id)
  return buffer, vim.uri_from_bufnr(buffer)
end

local script, scriptUri = open(examples .. '/counter4.velmo', 'velmo')
local client = vim.lsp.get_client_by_id(client_id)
check('the server initialised', vim.wait(10000, function() return client.initialized end), client)
check('the example has no errors',
  vim.wait(10000, function() local p = latest(scriptUri); return p ~= nil and #p.diagnostics == 0 end),
  latest(scriptUri))

-- Line 24 is "  IF RST = 1 THEN"; the edit leaves IF without a condition.
vim.api.nvim_buf_set_lines(script, 23, 24, false, { '  IF RST = THEN' })
local error
vim.wait(10000, function()
  error = #vim.diagnostic.get(script) > 0 and vim.diagnostic.get(script)[1] or nil
  return error ~= nil
end)
check('the edit is reported where it is', error ~= nil and error.lnum == 23 and error.col == 11 and
  error.severity == vim.diagnostic.severity.ERROR and error.message == 'unexpected keyword THEN', error)
local last = latest(scriptUri)
check('the diagnostic carries its code', last ~= nil and last.diagnostics[1].code == 'unexpected-keyword', last)

local function request(method, params, buffer)
  local answer = client.request_sync(method, params, 10000, buffer or script)
  return answer and answer.result, answer and answer.err
end
local function at(line, character, buffer)
  return { textDocument = { uri = vim.uri_from_bufnr(buffer or script) }, position = { line = line, character = character } }
end

-- While the error stands, the declarations before it are still known.
-- "  Q = COUNT AFTER TPD" on line 29: TPD is the property of line 15.
local hover = request('textDocument/hover', at(28, 19))
check('hover shows the declaration', hover ~= nil and hover.contents.value:find('NPROP TPD = 10n', 1, true) ~= nil, hover)
local keyword = request('textDocument/hover', at(28, 13))
check('hover explains a keyword', keyword ~= nil and keyword.contents.value:find('AFTER', 1, true) ~= nil, keyword)

local definition = request('textDocument/definition', at(28, 7))
check('go to definition finds COUNT', definition ~= nil and definition.range.start.line == 15 and
  definition.range.start.character == 4, definition)

-- A new line in the handler: completion offers the script's names.
vim.api.nvim_buf_set_lines(script, 30, 30, false, { '  CO = C' })
local completion = request('textDocument/completion', at(30, 8))
local labels = {}
for _, item in ipairs(completion and completion.items or {}) do labels[item.label] = true end
check('completion offers names, built-ins and events', labels.COUNT and labels.CO and labels.CHR and labels.EI_INPUT,
  completion)
vim.api.nvim_buf_set_lines(script, 30, 31, false, {})

-- The requests above were answered with the error in the buffer; put the
-- line back.
vim.api.nvim_buf_set_lines(script, 23, 24, false, { '  IF RST = 1 THEN' })
check('the fix clears the error',
  vim.wait(10000, function() return #vim.diagnostic.get(script) == 0 end), vim.diagnostic.get(script))

local folding = request('textDocument/foldingRange', { textDocument = { uri = scriptUri } })
check('folding ranges cover the handlers', folding ~= nil and #folding >= 2 and folding[1].startLine == 17, folding)
local tokens = request('textDocument/semanticTokens/full', { textDocument = { uri = scriptUri } })
check('semantic tokens come in fives', tokens ~= nil and #tokens.data > 0 and #tokens.data % 5 == 0, tokens)

-- The bench: on its part line, after the script's name, completion
-- offers the script's pins.
local bench, benchUri = open(examples .. '/counter4.cir', 'velmo-bench')
check('the bench reads',
  vim.wait(10000, function() local p = latest(benchUri); return p ~= nil and #p.diagnostics == 0 end), latest(benchUri))
local pins = request('textDocument/completion', at(3, 19, bench), bench)
local pinLabels = {}
for _, item in ipairs(pins and pins.items or {}) do pinLabels[item.label] = true end
check('an X line completes the part\'s pins', pinLabels['CLK='] and pinLabels['Q[3:0]='], pins)
-- "XU1 counter4.velmo CLK=clk ...": clk is driven by ".clock clk" (line 6),
-- and q in ".check at 100n q=0" by the part's pins Q[3:0]=q.
local clock = request('textDocument/definition', at(3, 23, bench), bench)
check('go to definition leads from a net to its driver', clock ~= nil and #clock == 1 and
  clock[1].range.start.line == 5 and clock[1].range.start.character == 7, clock)
local counted = request('textDocument/definition', at(10, 15, bench), bench)
check('a part pin its script drives is a driver', counted ~= nil and #counted == 1 and
  counted[1].range.start.line == 3 and counted[1].range.start.character == 48, counted)

-- An error in the open script buffer shows at the bench's part line.
vim.api.nvim_buf_set_lines(script, 23, 24, false, { '  IF RST = THEN' })
check('the script error shows in the bench', vim.wait(10000, function()
  local p = latest(benchUri)
  return p ~= nil and #p.diagnostics == 1 and p.diagnostics[1].range.start.line == 3
end), latest(benchUri))

vim.lsp.stop_client(client_id)
finish()
