-- A ready Neovim configuration for velmo: `nvim -u editors/nvim/init.lua`.
-- In your own init.lua, add this folder to 'runtimepath' and call
-- require('velmo').setup() as below (see docs/editors.md).
local here = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h')
vim.opt.runtimepath:prepend(here)

vim.cmd('filetype plugin indent on')
vim.cmd('syntax enable')

require('velmo').setup({
  -- The velmo program: a name on PATH or a path. VELMO in the environment
  -- wins, so that a build tree's velmo can be tried without editing this.
  path = os.getenv('VELMO') or vim.g.velmo_path or 'velmo',
})
