# Bash completion for kalvo-render: its options, the values they take with
# their units, and tones as frequencies with units or note names, the kinds
# of tone and their placements. Installed
# as bash-completion/completions/kalvo-render, where bash-completion loads it
# the first time kalvo-render is completed; it needs none of its helpers.

# Replies for a number typed so far followed by each of the units; a unit
# already begun narrows them down.
_kalvo_render_units()
{
    local typed=$1 number
    shift
    number=${typed%%[!0-9.+-]*}
    [[ $number == *[0-9]* ]] || return 0
    local unit
    for unit; do
        # Units are read in any case (440hz); the reply spells them right.
        [[ ${number,,}${unit,,} == "${typed,,}"* ]] && COMPREPLY+=("$number$unit")
    done
}

# Note names as the scale panel spells them: letter, then sharp, flat or
# nothing, then octave 0 to 8; the letter is kept as typed.
_kalvo_render_notes()
{
    local typed=$1 accidental octave
    [[ $typed == [ABCDEFGabcdefg]* ]] || return 0
    for accidental in '' '#' 'b'; do
        for octave in 0 1 2 3 4 5 6 7 8; do
            [[ ${typed:0:1}$accidental$octave == "$typed"* ]] &&
                COMPREPLY+=("${typed:0:1}$accidental$octave")
        done
    done
}

# A frequency: a number with its units, or a note.
_kalvo_render_frequency()
{
    if [[ $1 == [0-9.]* ]]; then
        _kalvo_render_units "$1" Hz kHz
    else
        _kalvo_render_notes "$1"
    fi
}

# A level (a tone's after its colon, or the overall amplitude): a plain
# ratio, percent or decibels up to 0, so a negative number takes decibels,
# zero either, anything else percent.
_kalvo_render_level()
{
    local number=${1%%[!0-9.+-]*}
    if [[ $number == -* ]]; then
        _kalvo_render_units "$1" dB
    elif [[ $number != *[1-9]* ]]; then
        _kalvo_render_units "$1" % dB
    else
        _kalvo_render_units "$1" %
    fi
}

_kalvo_render()
{
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
    ((COMP_CWORD >= 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # With =, : and @ among the word breaks (bash's default), "--rate=4"
    # comes as "--rate" "=" "4", "440:-6" as "440" ":" "-6" and "440@L" as
    # "440" "@" "L", and right after the break the word is the break itself
    # while bash completes the empty text behind it.
    if [[ $cur == [=:@] ]]; then
        before=$prev
        prev=$cur
        cur=
    elif [[ $prev == [=:@] ]] && ((COMP_CWORD >= 2)); then
        before=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local option=$prev
    [[ $prev == '=' ]] && option=$before
    # After "--" every word is a tone.
    local i tones_only=
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && tones_only=1
    done
    # Where they are not breaks, the word is taken apart here, and the part
    # before the value is put back in front of each reply.
    local kept=
    if [[ $prev != [=:] && $cur == --*=* ]]; then
        option=${cur%%=*}
        kept=$option=
        cur=${cur#*=}
    fi

    case $option in
        -r | --rate)
            # The sampling rates the window offers; any whole number is taken.
            COMPREPLY=($(compgen -W '8000 11025 16000 22050 32000 44100 48000' -- "$cur"))
            ;;
        -b | --bits)
            COMPREPLY=($(compgen -W '8 16 24 32 f32' -- "$cur"))
            ;;
        -c | --channels)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur"))
            ;;
        -d | --duration)
            _kalvo_render_units "$cur" s ms min h
            ;;
        --samples | --seed)
            ;;  # a whole number
        --sweep)
            COMPREPLY=($(compgen -W 'lin log' -- "$cur"))
            ;;
        --phases)
            COMPREPLY=($(compgen -W 'zero schroeder newman low-crest' -- "$cur"))
            ;;
        -a | --amplitude)
            _kalvo_render_level "$cur"
            ;;
        --harmonics)
            COMPREPLY=($(compgen -W '2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20' -- "$cur"))
            ;;
        --fade)
            ;;  # milliseconds, without a unit
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        --settings)
            # Settings files, and the folders they may be in.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -X '!*.kalvo' -- "$cur"; compgen -d -- "$cur")
            ;;
        *)
            local kind='@(saw|square|triangle|sweep)'
            if [[ $prev == '@' ]]; then
                COMPREPLY=($(compgen -W 'L R' -- "$cur"))
            elif [[ $prev == ':' && ${before,,} == $kind ]]; then
                _kalvo_render_frequency "$cur"
            elif [[ $prev == ':' ]]; then
                _kalvo_render_level "$cur"
            elif [[ ${cur,,} == $kind:* && $cur != *:*:* ]]; then
                kept=${cur%%:*}:
                _kalvo_render_frequency "${cur#*:}"
            elif [[ $cur == *:* ]]; then
                kept=${cur%:*}:
                _kalvo_render_level "${cur##*:}"
            elif [[ $cur == -* && -z $tones_only ]]; then
                COMPREPLY=($(compgen -W '-r --rate -b --bits -c --channels -d --duration --samples
                    -a --amplitude --settings -o --output --play --fade --harmonics --just --sweep
                    --phases --seed --dither --absolute --info -q --quiet -h --help --version' -- "$cur"))
            elif [[ $cur == [0-9.]* ]]; then
                _kalvo_render_units "$cur" Hz kHz
            else
                _kalvo_render_notes "$cur"
                # The kinds, their colon kept open for the frequency.
                local name
                for name in saw: square: triangle: sweep: white pink brown; do
                    [[ $name == "${cur,,}"* && -n $cur ]] && COMPREPLY+=("$name")
                done
                ((${#COMPREPLY[@]})) && [[ ${COMPREPLY[*]} == *: ]] && compopt -o nospace 2>/dev/null
            fi
            ;;
    esac
    [[ -n $kept ]] && COMPREPLY=("${COMPREPLY[@]/#/$kept}")
    return 0
}

complete -F _kalvo_render kalvo-render
