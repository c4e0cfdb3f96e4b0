# bash completion for qx: file names first, then the option words.

# What the word after option word $1 is: a file, an upload name or
# directory (optional), a range list, a recovery count or send command, or
# nothing.
_qx_value_of() {
    case ${1,,} in
        -r* | -p | -pr*) echo text ;;
        -sf*) echo file ;;
        -s | -s2*) echo text ;;
        -u*) echo upload ;;
    esac
}

_qx_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_qx() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()

    # The first word names the file to split or the first part of a set to
    # combine; of a set only .b01 (or .B01) starts a combine, so its other
    # parts are not offered.
    # Alone, -h and --help ask for the usage text, --version for the banner
    # (/? and -? too, but their "?" is a pattern to the shell).
    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-h --help --version' -- "$cur")
            [[ $cur == --* ]] && return
        fi
        compopt -o filenames 2>/dev/null
        local f
        while IFS= read -r f; do
            [[ $f == *.[bB]0[2-9a-fA-F] || $f == *.[bB][1-9a-fA-F][0-9a-fA-F] ]] &&
                continue
            COMPREPLY+=("$f")
        done < <(compgen -f -- "$cur")
        return
    fi

    # Walk the words before this one to learn whether it is an option's
    # value; -u takes the next word only when it does not begin with "-".
    local i word expect=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $expect && ! ($expect == upload && $word == -*) ]]; then
            expect=
            continue
        fi
        expect=$(_qx_value_of "$word")
    done
    case $expect in
        file)
            _qx_files "$cur"
            return
            ;;
        text) return ;;
        upload)
            if [[ $cur != -* ]]; then
                _qx_files "$cur"
                return
            fi
            ;;
    esac

    local options
    if [[ ${COMP_WORDS[1],,} == *.b01 ]]; then
        options='-u -t -nd -dp -q -sh'
    else
        options='-b -u -u2 -s -s2 -sf -sfl -sfc -ll -lc -+ -r -p -pr -o -q -sh'
    fi
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _qx qx
