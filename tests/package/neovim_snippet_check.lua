-- What the README's Neovim snippet promises, checked in the template that Neovim opened with the
-- snippet as its init.lua: the buffer gets the filetype tamro, a client named tamro2cpp attaches
-- and the template's error arrives as a diagnostic. Run by neovim_snippet_test.sh, which names the
-- report file in RESULT.
local report = io.open(os.getenv("RESULT"), "w")
local failures = 0

local function check(ok, what)
  report:write((ok and "ok: " or "FAIL: ") .. what .. "\n")
  if not ok then
    failures = failures + 1
  end
end

local ran, error_message = pcall(function()
  local buf = vim.api.nvim_get_current_buf()
  check(vim.bo[buf].filetype == "tamro", "the filetype is tamro, got " .. vim.bo[buf].filetype)
  check(vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20), "diagnostics arrive")
  local diagnostics = vim.diagnostic.get(buf)
  local seen = {}
  for _, diagnostic in ipairs(diagnostics) do
    table.insert(seen, (diagnostic.lnum + 1) .. ": " .. diagnostic.message)
  end
  check(#diagnostics == 1 and diagnostics[1].lnum == 3 and diagnostics[1].message == "missing closing brace",
    "the template's error on its fourth line, got " .. table.concat(seen, "; "))
  local clients = (vim.lsp.get_clients or vim.lsp.get_active_clients)()
  local attached = {}
  for _, client in pairs(clients) do
    if vim.lsp.buf_is_attached(buf, client.id) then
      table.insert(attached, client.name)
    end
  end
  check(#attached == 1 and attached[1] == "tamro2cpp", "one client, tamro2cpp, attached: " .. table.concat(attached, ", "))
  vim.lsp.stop_client(clients)
  check(vim.wait(20000, function() return #(vim.lsp.get_clients or vim.lsp.get_active_clients)() == 0 end, 20),
    "the server stops")
end)
if not ran then
  failures = failures + 1
  report:write("FAIL: " .. tostring(error_message) .. "\n")
end
report:write(failures == 0 and "passed\n" or "failed\n")
report:close()
vim.cmd("qa!")
