-- A ready Neovim configuration for velmo: `nvim -u editors/nvim/init.lua`.
-- In your own init.lua, add this folder to 'runtimepath' and call
-- require('velmo').setup() as below (see docs/editors.md).
local here = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h')
vim.opt.runtimepath:prepend(here)

vim.cmd('filetype plugin on')
vim.cmd('syntax enable')

require('velmo').setup({
  -- The velmo program: a name on PATH or a path. VELMO in the environment
  -- wins, so that a build tree's velmo can be tried without editing this.
  path = os.getenv('VELMO') or vim.g.velmo_path or 'velmo',
  on_attach = function(_, buffer)
    vim.bo[buffer].omnifunc = 'v:lua.vim.lsp.omnifunc'
    local function map(keys, action)
      vim.keymap.set('n', keys, action, { buffer = buffer })
    end
    map('K', vim.lsp.buf.hover)
    map('gd', vim.lsp.buf.definition)
    map('gr', vim.lsp.buf.references)
    map('<leader>rn', vim.lsp.buf.rename)
    map('<leader>s', vim.lsp.buf.document_symbol)
    map('[d', vim.diagnostic.goto_prev)
    map(']d', vim.diagnostic.goto_next)
  end,
})
