-- Starts `velmo lsp` for velmo scripts and benches with Neovim's built-in
-- LSP client. Written for Neovim 0.7 (vim.lsp.start_client and
-- buf_attach_client; vim.lsp.start came later), and works on later ones.
local M = {}

local filetypes = { velmo = true, ['velmo-bench'] = true }
local options = { path = 'velmo', root_markers = { '.git' } }
local clients = {} -- client id by root folder
local warned = false

local function notify(message, level)
  vim.notify(message, level or vim.log.levels.WARN, { title = 'velmo' })
end

-- The folder a buffer belongs to: the nearest one above it that holds a
-- root marker, else the file's own folder.
local function root_of(buffer)
  local file = vim.api.nvim_buf_get_name(buffer)
  local folder = file ~= '' and vim.fn.fnamemodify(file, ':p:h') or vim.fn.getcwd()
  for _, marker in ipairs(options.root_markers) do
    -- A directory's :p ends in a slash, so its parent is :p:h:h; a file's
    -- (.git in a git worktree is one) is :p:h.
    local dir = vim.fn.finddir(marker, folder .. ';')
    if dir ~= '' then return vim.fn.fnamemodify(dir, ':p:h:h') end
    local file = vim.fn.findfile(marker, folder .. ';')
    if file ~= '' then return vim.fn.fnamemodify(file, ':p:h') end
  end
  return folder
end

-- The velmo program, or nil after telling the user (once) why not.
local function program()
  local path = vim.fn.expand(options.path)
  if vim.fn.executable(path) == 1 then return vim.fn.exepath(path) end
  if not warned then
    warned = true
    notify(('velmo was not found: velmo path is "%s", and no such program is %s. '
      .. 'Build velmo (build/tools/velmo) or install it, then pass its path to '
      .. "require('velmo').setup({ path = ... }) or set VELMO."):format(
        options.path, path:find('/') and 'there' or 'on PATH'))
  end
  return nil
end

-- Attaches the buffer to the client of its folder, starting that client
-- first if need be.
function M.attach(buffer)
  buffer = buffer or vim.api.nvim_get_current_buf()
  if not filetypes[vim.bo[buffer].filetype] then return nil end
  local root = root_of(buffer)
  local id = clients[root]
  -- A client still starting counts: vim.lsp.client_is_stopped() would call
  -- it stopped until it has answered initialize.
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then id = nil end
  if not id then
    local velmo = program()
    if not velmo then return nil end
    id = vim.lsp.start_client({
      name = 'velmo',
      cmd = { velmo, 'lsp' },
      root_dir = root,
      workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
      on_attach = options.on_attach,
      capabilities = options.capabilities,
      on_exit = function(code, signal)
        clients[root] = nil
        if code ~= 0 then
          vim.schedule(function()
            notify(('%s lsp ended with status %d%s; a velmo without the lsp command is too old'):format(
              velmo, code, signal ~= 0 and (' (signal ' .. signal .. ')') or ''))
          end)
        end
      end,
    })
    if not id then return nil end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(buffer, id)
  return id
end

-- options: path (the velmo program, default 'velmo'), root_markers,
-- on_attach and capabilities (passed to the client).
function M.setup(user)
  options = vim.tbl_extend('force', options, user or {})
  local group = vim.api.nvim_create_augroup('velmo_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = { 'velmo', 'velmo-bench' },
    callback = function(event) M.attach(event.buf) end,
  })
end

return M
