# Shared steps of the compile cases, sourced by the runners: a fresh work folder holding a copy of
# the case, and the translation of its templates there.

# Copies every file of the case folder into a fresh work folder and enters it.
enter_fresh_copy() {
  local case_dir=$1 work_dir=$2
  rm -rf "$work_dir"
  mkdir -p "$work_dir"
  cp -R "$case_dir"/. "$work_dir"/
  cd "$work_dir" || exit 1
}

# Translates every template of the folder (a.tpl into a.h) with the options given, under its
# relative name, so that #line directives and diagnostics name it the way the case does.
translate_templates() {
  local tool=$1
  shift
  local template
  for template in *.tpl; do
    if ! "$tool" "$@" --output "${template%.tpl}.h" "$template"; then
      echo "FAIL: $tool $* could not translate $template" >&2
      exit 1
    fi
  done
}

# The tool's options of the case: its `args` file, one option a line, or none.
read_case_args() {
  case_args=()
  if [ -f args ]; then
    mapfile -t case_args <args
  fi
}
