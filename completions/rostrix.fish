# fish completion for rostrix.
#
# rostrix reads its command line from left to right: -o, -m and -b take the
# next word whatever it is, and every word after -l, -k or -c is a save file
# up to "--". __rostrix_state walks the words before the cursor the same way and
# prints what rostrix takes next: "options", "file" (the word after -o, -m
# or -b), "save-file" (after -l, -k or -c) or "nothing".

function __rostrix_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l listing 0
    set -l takes_file 0
    for word in $words
        if test $takes_file -eq 1
            set takes_file 0
            continue
        end
        if test $listing -eq 1
            if test "$word" = --
                echo nothing
                return
            end
            continue
        end
        switch $word
            case -v --version -h '-\?' --help
                echo nothing
                return
            case -o -m -b
                set takes_file 1
            case -l -k -c --check
                set listing 1
        end
    end
    if test $takes_file -eq 1
        echo file
    else if test $listing -eq 1
        echo save-file
    else
        echo options
    end
end

function __rostrix_takes
    test (__rostrix_state) = $argv[1]
end

# Save files (*.sqd, any case) and folders that start with the current word.
function __rostrix_save_files
    set -l token (commandline -ct)
    for path in $token*
        if test -d $path
            echo $path/
        else if string match -qi -- '*.sqd' $path
            echo $path
        end
    end
end

complete -c rostrix -f
complete -c rostrix -n '__rostrix_takes file' -F
complete -c rostrix -n '__rostrix_takes save-file' -a '(__rostrix_save_files)'
complete -c rostrix -n '__rostrix_takes save-file' -a -- -d 'nothing after this is read'
# The options rostrix --help shows, in its words.
for option in -v:'print the version text' --version:'print the version text' \
        -h:'print the short usage text' --help:'print the full help' \
        -V:'report progress' -e:'write messages to standard output, not standard error' \
        -u:'names in listings and scripts are UTF-8 text' --utf8:'names in listings and scripts are UTF-8 text' \
        --json:'write listings, checks and messages as JSON Lines' \
        -a:"name unnamed teams from their units' names (4 two-byte characters each)" \
        -a4:"name unnamed teams from their units' names (4 two-byte characters each)" \
        -a3:"name unnamed teams from their units' names (3 two-byte characters each)" \
        -a2:"name unnamed teams from their units' names (2 two-byte characters each)" \
        -o:'write the listing or the new save file to a file' \
        -l:'list the teams of save files as team-script lines' \
        -k:'list the units standing in their teams' \
        -c:'say of each file whether it is ok, damaged or unreadable, and why' \
        --check:'say of each file whether it is ok, damaged or unreadable, and why' \
        -m:'make a new save file of the teams a script names' \
        -b:'build a new save file of teams composed unit by unit' \
        -rv:'a unit that shares a cell moves along its column' \
        -rh:'a unit that shares a cell moves along its row'
    set -l parts (string split -m 1 : -- $option)
    complete -c rostrix -n '__rostrix_takes options' -a $parts[1] -d $parts[2]
end
