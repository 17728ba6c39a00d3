-- Neovim's own LSP client against tamro2cpp-lsp: a broken template gets its
-- diagnostic, the fixed buffer gets none, hover shows the generated line, with
-- clangd installed a misspelt member in ${} gets clangd's diagnostic on its
-- columns, a block renamed through the server's index is renamed in its calls, and stopping the
-- client ends the server with status 0.
--
-- Run by run.sh: nvim --headless -u NONE -i NONE -n -c "luafile client_test.lua"
-- with TAMRO_LSP (the server), TEST_DIR (holds broken.tpl, page.tpl and its model.h)
-- and RESULT (the report file).
local server = os.getenv("TAMRO_LSP")
local dir = os.getenv("TEST_DIR")
local report = io.open(os.getenv("RESULT"), "w")
local failures = 0

local function check(ok, what)
  if ok then
    report:write("ok: " .. what .. "\n")
  else
    failures = failures + 1
    report:write("FAIL: " .. what .. "\n")
  end
end

local function finish()
  report:write(failures == 0 and "passed\n" or "failed\n")
  report:close()
  vim.cmd("qa!")
end

local ran, error_message = pcall(function()
  vim.cmd("edit " .. vim.fn.fnameescape(dir .. "/broken.tpl"))
  local buf = vim.api.nvim_get_current_buf()
  local exit_code = nil
  local client_id = vim.lsp.start_client({
    name = "tamro2cpp",
    cmd = { server },
    root_dir = dir,
    init_options = { tamro = { strict = true, clangd = { path = "clangd" } } },
    on_exit = function(code) exit_code = code end,
  })
  check(client_id ~= nil, "the client starts the server")
  vim.lsp.buf_attach_client(buf, client_id)

  check(vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20), "diagnostics arrive")
  local diagnostics = vim.diagnostic.get(buf)
  check(#diagnostics == 1, "one diagnostic, got " .. #diagnostics)
  if #diagnostics >= 1 then
    check(diagnostics[1].lnum == 3, "on the fourth line, got " .. tostring(diagnostics[1].lnum))
    check(diagnostics[1].message == "missing closing brace", "with the message, got " .. diagnostics[1].message)
    check(diagnostics[1].severity == vim.diagnostic.severity.ERROR, "as an error")
    check(diagnostics[1].source == "tamro2cpp", "from tamro2cpp")
  end

  vim.api.nvim_buf_set_lines(buf, 3, 4, false, { "Hello ${name}!" })
  check(vim.wait(20000, function() return #vim.diagnostic.get(buf) == 0 end, 20), "the fixed buffer has no diagnostics")

  local responses = vim.lsp.buf_request_sync(buf, "textDocument/hover", {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = 3, character = 2 },
  }, 20000)
  local hover = responses and responses[client_id] and responses[client_id].result
  local value = hover and hover.contents and hover.contents.value or ""
  check(value:find('_serialize.text("Hello ");_serialize.escape(name);', 1, true) ~= nil,
    "hover shows the generated line, got " .. value)

  -- A class left open: the server's quick fix adds its $endclass, and the error goes.
  vim.cmd("edit " .. vim.fn.fnameescape(dir .. "/open.tpl"))
  local open = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(open, client_id)
  check(vim.wait(20000, function() return #vim.diagnostic.get(open) > 0 end, 20), "the open class's error arrives")
  local actions = vim.lsp.buf_request_sync(open, "textDocument/codeAction", {
    textDocument = { uri = vim.uri_from_bufnr(open) },
    range = { start = { line = 1, character = 0 }, ["end"] = { line = 1, character = 0 } },
    context = { diagnostics = {} },
  }, 20000)
  local action = actions and actions[client_id] and actions[client_id].result and actions[client_id].result[1]
  check(action ~= nil and action.title == "Add $endclass", "the quick fix Add $endclass is offered")
  if action then
    vim.lsp.util.apply_workspace_edit(action.edit, "utf-16")
    check(vim.api.nvim_buf_get_lines(open, 4, 5, false)[1] == "$endclass", "the fix adds $endclass before the namespace's end")
    check(vim.wait(20000, function() return #vim.diagnostic.get(open) == 0 end, 20), "and the error goes")
  end

  if vim.fn.executable("clangd") == 1 then
    vim.cmd("edit " .. vim.fn.fnameescape(dir .. "/page.tpl"))
    local page = vim.api.nvim_get_current_buf()
    vim.lsp.buf_attach_client(page, client_id)
    local function from_clangd()
      return vim.tbl_filter(function(d) return d.source == "clangd" end, vim.diagnostic.get(page))
    end
    -- clangd parses the header and the standard library it includes first.
    check(vim.wait(90000, function() return #from_clangd() > 0 end, 50), "clangd's diagnostic arrives")
    local cpp = from_clangd()
    check(#cpp == 1, "one diagnostic from clangd, got " .. #cpp)
    if #cpp >= 1 then
      local d = cpp[1]
      check(d.lnum == 4 and d.end_lnum == 4, "on the template's fifth line, got " .. d.lnum .. " to " .. d.end_lnum)
      check(d.col == 11 and d.end_col == 16, "on the columns of titel, got " .. d.col .. " to " .. d.end_col)
      check(d.message:lower():find("no member named 'titel'", 1, true) ~= nil, "clangd's message, got " .. d.message)
      check(d.severity == vim.diagnostic.severity.ERROR, "as an error")
    end
    vim.api.nvim_buf_set_lines(page, 4, 5, false, { "<li>${data.title}</li>" })
    check(vim.wait(90000, function() return #from_clangd() == 0 end, 50), "the fixed member withdraws it")
    -- A call through parent. is checked too, at its columns.
    vim.api.nvim_buf_set_lines(page, 0, -1, false, { '% #include "model.h"', "% // tamro: data post", "$class layout",
      "% void head() {", "% }", "$endclass", "$class page : layout", "% void render() {", "%   parent.haed();", "% }",
      "$endclass" })
    check(vim.wait(90000, function() return #from_clangd() > 0 end, 50), "clangd's diagnostic of the call arrives")
    local call = from_clangd()[1]
    if call then
      check(call.lnum == 8 and call.col == 11 and call.end_col == 15,
        "on the columns of haed, got " .. call.lnum .. ":" .. call.col .. " to " .. call.end_col)
      check(call.message:find("No member named 'haed'", 1, true) ~= nil, "clangd's message, got " .. call.message)
    end
    -- The block renamed through the server's index: its head and the call through parent.
    vim.api.nvim_buf_set_lines(page, 8, 9, false, { "%   parent.head();" })
    check(vim.wait(90000, function() return #from_clangd() == 0 end, 50), "the fixed call withdraws it")
    local renamed = vim.lsp.buf_request_sync(page, "textDocument/rename", {
      textDocument = { uri = vim.uri_from_bufnr(page) },
      position = { line = 3, character = 8 },
      newName = "top",
    }, 20000)
    local edit = renamed and renamed[client_id] and renamed[client_id].result
    check(edit ~= nil, "the rename of the block head gives an edit")
    if edit then
      vim.lsp.util.apply_workspace_edit(edit, "utf-16")
      check(vim.api.nvim_buf_get_lines(page, 3, 4, false)[1] == "% void top() {", "the head is renamed")
      check(vim.api.nvim_buf_get_lines(page, 8, 9, false)[1] == "%   parent.top();", "and its call through parent.")
      vim.wait(3000)
      check(#from_clangd() == 0, "which clangd finds right")
    end
  else
    report:write("skipped: clangd's diagnostic in a template, for there is no clangd on PATH\n")
  end

  vim.lsp.stop_client(client_id)
  check(vim.wait(20000, function() return exit_code ~= nil end, 20), "the server exits when the client stops")
  check(exit_code == 0, "after shutdown and exit with status 0, got " .. tostring(exit_code))
end)
if not ran then
  failures = failures + 1
  report:write("FAIL: " .. tostring(error_message) .. "\n")
end
finish()
