-- Checks the Neovim configuration from the repository's root:
--   VELMO=editors/nvim/test/fake-velmo VELMO_FAKE_LOG=FILE \
--     nvim --headless -u editors/nvim/init.lua -c 'luafile editors/nvim/test/check.lua'
-- Opening the examples sets their filetype and syntax, the syntax names the
-- right groups, the client starts `velmo lsp` once for the folder and tells
-- it about both kinds of file, the server's diagnostics reach the buffers,
-- and without a velmo the user is told once and no client starts.
local failures = {}
local function expect(ok, what)
  if not ok then table.insert(failures, what) end
end

-- The syntax group at the first match of `pattern` (a Lua pattern) in the
-- current buffer.
local function group_at(pattern)
  for number, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    local column = line:find(pattern)
    if column then return vim.fn.synIDattr(vim.fn.synID(number, column, 1), 'name') end
  end
  return 'no "' .. pattern .. '" in the file'
end

local files = {
  { 'examples/counter4.velmo', 'velmo', {
    { "^' 4%-bit", 'velmoComment' }, { '^PIN', 'velmoType' }, { 'NPROP', 'velmoType' }, { '10n', 'velmoNumber' },
    { 'ON BOOT', 'velmoHandler' }, { 'EI_INPUT', 'velmoEvent' }, { 'POSEDGE', 'velmoEdge' }, { 'ELIF', 'velmoConditional' },
    { 'MOD', 'velmoOperator' }, { 'AFTER', 'velmoStatement' } } },
  { 'examples/counter4.cir', 'velmo-bench', {
    { '^%* 4%-bit', 'velmoBenchComment' }, { '^%.tran', 'velmoBenchCommand' }, { '^XU1', 'velmoBenchPart' },
    { 'counter4%.velmo', 'velmoBenchScript' }, { 'PARAMS:', 'velmoBenchParams' }, { '; rising', 'velmoBenchComment' },
    { 'DELAY=', 'velmoBenchOption' }, { '2%.2u', 'velmoBenchNumber' }, { 'edges co rising', 'velmoBenchKeyword' } } },
  { 'examples/uart_commands.velmo', 'velmo', {
    { '"\\r"', 'velmoString' }, { '\\r', 'velmoEscape' }, { 'CHR%(', 'velmoFunction' }, { 'UARTDATA', 'velmoPredefined' },
    { '^UART', 'velmoBus' } } },
  { 'examples/uart_echo.cir', 'velmo-bench', { { '41!framing', 'velmoBenchHex' }, { '!framing', 'velmoBenchFault' } } },
  { 'docs/tutorial/gate.velmo', 'velmo', { { 'AFTER', 'velmoStatement' }, { '5n', 'velmoNumber' } } },
}
local buffers = {}
for _, case in ipairs(files) do
  local file, filetype, groups = case[1], case[2], case[3]
  vim.cmd('edit ' .. file)
  table.insert(buffers, vim.api.nvim_get_current_buf())
  expect(vim.bo.filetype == filetype, file .. ': filetype ' .. vim.bo.filetype .. ', not ' .. filetype)
  expect(vim.b.current_syntax == filetype, file .. ': syntax ' .. tostring(vim.b.current_syntax))
  for _, g in ipairs(groups) do
    local found = group_at(g[1])
    expect(found == g[2], ('%s: "%s" is in group "%s", not "%s"'):format(file, g[1], found, g[2]))
  end
end

-- One client for the folder, told of every buffer with its language.
local log = os.getenv('VELMO_FAKE_LOG')
local function received()
  local messages = {}
  local f = log and io.open(log)
  if not f then return messages end
  for line in f:lines() do table.insert(messages, vim.fn.json_decode(line)) end
  f:close()
  return messages
end
local function opened()
  local languages = {}
  for _, m in ipairs(received()) do
    if m.method == 'textDocument/didOpen' then table.insert(languages, m.params.textDocument.languageId) end
  end
  return languages
end
local function diagnosed()
  for _, b in ipairs(buffers) do
    if #vim.diagnostic.get(b) == 0 then return false end
  end
  return true
end
vim.wait(10000, function() return #opened() == #files and diagnosed() end, 50)
local clients = vim.lsp.get_active_clients()
expect(#clients == 1, #clients .. ' clients started, not 1')
local languages = opened()
table.sort(languages)
expect(table.concat(languages, ' ') == 'velmo velmo velmo velmo-bench velmo-bench',
  'didOpen languages: ' .. table.concat(languages, ' '))
local messages = received()
local init = messages[1] or {}
expect(init.method == 'initialize', 'the first message is ' .. tostring(init.method))
local root = vim.fn.fnamemodify(vim.fn.getcwd(), ':p'):gsub('/$', '')
expect(init.params and init.params.rootUri == vim.uri_from_fname(root),
  'rootUri ' .. tostring(init.params and init.params.rootUri) .. ', not ' .. vim.uri_from_fname(root))
for _, b in ipairs(buffers) do
  local name = vim.api.nvim_buf_get_name(b)
  local d = vim.diagnostic.get(b)[1]
  expect(d and d.message == 'fake diagnostic', name .. ': the server\'s diagnostic did not arrive')
  -- init.lua's on_attach ran for the buffer.
  expect(vim.bo[b].omnifunc == 'v:lua.vim.lsp.omnifunc', name .. ': omnifunc is ' .. vim.bo[b].omnifunc)
  expect(vim.api.nvim_buf_call(b, function() return vim.fn.maparg('K', 'n') end) ~= '', name .. ': no K mapping')
end

-- Without velmo: one notice, no client.
vim.lsp.stop_client(vim.lsp.get_active_clients())
vim.wait(5000, function() return #vim.lsp.get_active_clients() == 0 end, 50)
local notices = {}
vim.notify = function(message) table.insert(notices, message) end
require('velmo').setup({ path = '/nonexistent/velmo' })
vim.cmd('edit examples/counter.velmo')
vim.cmd('edit examples/counter.cir')
expect(#vim.lsp.get_active_clients() == 0, 'a client started without velmo')
expect(#notices == 1 and notices[1]:find('velmo was not found: velmo path is "/nonexistent/velmo"', 1, true),
  'notices without velmo: ' .. vim.inspect(notices))

if #failures > 0 then
  io.stderr:write('editors/nvim: ' .. #failures .. ' failed\n  ' .. table.concat(failures, '\n  ') .. '\n')
  vim.cmd('cquit 1')
end
io.stdout:write('editors/nvim: filetypes, syntax and the language client checked\n')
vim.cmd('qall!')
