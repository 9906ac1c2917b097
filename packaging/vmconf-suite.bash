# bash completion for the VMConf-Suite: vmconf, konvbuf and kurbix.
# Installed once per command under share/bash-completion/completions/, so
# that bash-completion loads it when one of the three is first completed.

# vmconf: option files (*.VMC) in $VM, the "/" switches, the files in $VM
# behind /STATS: and in $XP behind /AC:.
_vmconf_suite_vmconf() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if declare -F _get_comp_words_by_ref >/dev/null; then
    _get_comp_words_by_ref -n : cur
  fi
  local vm=${VM:-.} xp=${XP:-.} f prefix word
  COMPREPLY=()
  case $cur in
    /[Ss][Tt][Aa][Tt][Ss]:* | /[Aa][Cc]:*)
      prefix=${cur%%:*}:
      word=${cur#*:}
      local dir=$vm
      case $prefix in /[Aa][Cc]:) dir=$xp ;; esac
      for f in "$dir"/"$word"*; do
        [ -f "$f" ] && COMPREPLY+=("$prefix${f##*/}")
      done
      ;;
    /*)
      mapfile -t COMPREPLY < <(compgen -W '/3D /BT /KH /KB /TE /AC: /STAT /STATS: /SHUFF /?' -- "$cur")
      ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W '-h --help --version' -- "$cur")
      ;;
    *)
      for f in "$vm"/"$cur"*; do
        case $f in
          *.[Vv][Mm][Cc]) [ -f "$f" ] && COMPREPLY+=("${f##*/}") ;;
        esac
      done
      ;;
  esac
  # A switch that takes its value behind the colon goes on without a blank.
  if [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} == *: ]]; then
    compopt -o nospace 2>/dev/null
  fi
  if declare -F __ltrim_colon_completions >/dev/null; then
    __ltrim_colon_completions "$cur"
  fi
}

# konvbuf: the direction first, then the source and the target.
_vmconf_suite_konvbuf() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ] && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-3z -z3 -h --help --version' -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

# kurbix: its switches; a file behind -i, a directory behind -o (both
# written directly behind the switch letters).
_vmconf_suite_kurbix() {
  local cur=${COMP_WORDS[COMP_CWORD]} f
  COMPREPLY=()
  case $cur in
    -[iI]?*)
      for f in $(compgen -f -- "${cur:2}"); do COMPREPLY+=("${cur:0:2}$f"); done
      ;;
    -[oO]?*)
      for f in $(compgen -d -- "${cur:2}"); do COMPREPLY+=("${cur:0:2}$f/"); done
      compopt -o nospace 2>/dev/null
      ;;
    *)
      mapfile -t COMPREPLY < <(compgen -W '-b -e -o -s -i -nh -nw -nf -nl -ns -txt -zer -a -SVL -h --help --version' -- "$cur")
      ;;
  esac
}

complete -F _vmconf_suite_vmconf vmconf
complete -F _vmconf_suite_konvbuf konvbuf
complete -F _vmconf_suite_kurbix kurbix
