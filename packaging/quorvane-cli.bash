# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for quorvane-cli. The commands, their options and the values an option
# takes are read from the tool's own help, so the completion follows the tool it serves.

# The command names: the first word of the indented lines after "commands:".
_quorvane_cli_commands() {
    "$1" --help 2>/dev/null | awk '
        /^commands:/ { listing = 1; next }
        listing && /^$/ { exit }
        listing && /^  [a-z]/ { print $1 }'
}

_quorvane_cli() {
    local cli=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$(_quorvane_cli_commands "$cli") --help --version" -- "$cur"))
        return
    fi
    local help
    help=$("$cli" "${COMP_WORDS[1]}" --help 2>/dev/null) || return
    local usage=${help%%$'\n'*}
    # The word after an option in the usage names its value: "-m none|flat|create"
    # offers those words, FOLDER a folder; other capitals (IMAGE, DEVICE...) are left to
    # the shell's file names, DIR (a directory inside the image) to nothing.
    if [[ $prev == -* ]]; then
        local value
        value=$(printf '%s\n' "$usage" | grep -oE -- "\[$prev [^] ]+" | head -n 1)
        value=${value#* }
        if [[ -n $value ]]; then
            local words="" choice choices
            IFS='|' read -r -a choices <<< "$value"
            for choice in "${choices[@]}"; do
                case $choice in
                    FOLDER) local IFS=$'\n'; COMPREPLY+=($(compgen -d -- "$cur")); unset IFS ;;
                    *[a-z0-9]*) words="$words $choice" ;;
                esac
            done
            [[ -n $words ]] && COMPREPLY+=($(compgen -W "$words" -- "$cur"))
            return
        fi
    fi
    if [[ $cur == -* ]]; then
        local options
        options=$(printf '%s\n' "$help" | grep -oE -- '(^|[[ |,(])--?[a-zA-Z][a-zA-Z0-9-]*' |
                  sed 's/^[[ |,(]//' | sort -u)
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    fi
    # Otherwise the shell completes file names (complete -o default).
}

complete -o default -F _quorvane_cli quorvane-cli
