# Doxygen input filter for the public headers. They document each
# declaration in a plain comment on the lines just before it, or after a
# member or enumerator on its line, and open with a comment on the header
# itself. This marks those comments as documentation (/** ... */, ///,
# ///<, @file) and escapes the XML samples in them, which Doxygen would
# otherwise read as HTML tags. The headers stay as they are; the line
# numbers do not change.

function escaped(text) {
    gsub(/\\/, "\\\\", text)
    gsub(/@/, "\\@", text)
    gsub(/</, "\\<", text)
    gsub(/>/, "\\>", text)
    gsub(/&/, "\\&", text)
    return text
}

# The marker for a comment that starts after `code` on its line: a
# comment of its own documents what follows, one after a member or an
# enumerator documents that member, any other stays a plain comment.
function marker(code, plain, before, after) {
    if (code ~ /^[ \t]*$/) return before
    if (code ~ /[;,][ \t]*$/) return after
    return plain
}

function convert(line,    out, end, block, rest, code, text) {
    out = ""
    while (length(line) > 0) {
        if (inBlock) {
            end = index(line, "*/")
            if (end == 0) {
                out = out escaped(line)
                line = ""
            } else {
                out = out escaped(substr(line, 1, end - 1)) "*/"
                line = substr(line, end + 2)
                inBlock = 0
            }
            continue
        }
        block = index(line, "/*")
        rest = index(line, "//")
        if (block == 0 && rest == 0) {
            out = out line
            line = ""
        } else if (rest != 0 && (block == 0 || rest < block)) {
            code = substr(line, 1, rest - 1)
            text = substr(line, rest + 2)
            if (text ~ /^[\/!]/) {
                out = out code "//" text
            } else {
                out = out code marker(code, "//", "///", "///<") escaped(text)
            }
            line = ""
        } else {
            code = substr(line, 1, block - 1)
            line = substr(line, block + 2)
            if (line ~ /^[*!]/) {
                out = out code "/*"
            } else {
                out = out code marker(code, "/*", "/**", "/**<")
            }
            inBlock = 1
        }
    }
    return out
}

function isCode(line) {
    return line !~ /^[ \t]*$/ && line !~ /^[ \t]*(\/\/|\/\*|\*)/ && line !~ /^[ \t]*(public|protected|private):/ \
        && line !~ /^[ \t]*[{}]/ && line !~ /\{[ \t]*$/ && line !~ /^#/
}

{ lines[NR] = $0 }

END {
    header = FILENAME
    sub(/.*\//, "", header)
    sub(/\.h$/, "", header)
    ownClass = ""
    space = ""
    for (n = 1; n <= NR; ++n) {
        if (match(lines[n], /^namespace [A-Za-z_]+ \{/)) space = substr(lines[n], 11, RLENGTH - 12) "::"
        if (lines[n] ~ ("^(class|struct) ([A-Z_]+ )?" header "( |$)") && lines[n] !~ /;[ \t]*$/ && lines[n - 1] !~ /\*\/[ \t]*$/)
            ownClass = space header
    }
    inBlock = 0
    docStart = 0
    for (n = 1; n <= NR; ++n) {
        line = lines[n]
        prefix = ""
        if (n == 1 && match(line, /^\/\* [A-Za-z0-9_]+\.h (— )?/)) {
            prefix = "/** @file " header ".h "
            line = substr(line, RLENGTH + 1)
            inBlock = 1
            opening = line
        } else if (n > 1 && opening != "" && !openingDone) {
            opening = opening "\n" line
            if (line ~ /\*\//) openingDone = 1
        }
        wasBlock = inBlock
        out[n] = prefix convert(line)
        # Where each documenting comment of its own starts and ends.
        if (n > 1 && !wasBlock && out[n] ~ /^[ \t]*(\/\*\*|\/\/\/)/) {
            if (!(out[n] ~ /^[ \t]*\/\/\// && docEnd == n - 1 && out[n - 1] ~ /^[ \t]*\/\/\//)) docStart = n
        }
        if (docStart && !inBlock && (wasBlock || out[n] ~ /^[ \t]*(\/\*\*|\/\/\/)/)) {
            docEnd = n
            startOf[n] = docStart
        }
    }
    # A documenting comment over a run of declarations (no blank line
    # between them) documents each of them: each declaration after the
    # first gets the same text as a comment of its own.
    for (n = 1; n <= NR; ++n) {
        if (!startOf[n] || startOf[n + 1] || !isCode(lines[n + 1])) continue
        text = ""
        for (k = startOf[n]; k <= n; ++k) text = text " " out[k]
        gsub(/\/\*\*<?|\*\/|\/\/\/<?/, " ", text)
        gsub(/[ \t]\*[ \t]/, " ", text)
        gsub(/[ \t]+/, " ", text)
        first = 1
        for (k = n + 1; isCode(lines[k]); ++k) {
            if (lines[k] !~ /;[ \t]*$/) continue
            if (!first && out[k] !~ /\/\/\/<|\/\*\*</) out[k] = out[k] " /**<" text "*/"
            first = 0
        }
    }
    for (n = 1; n <= NR; ++n) print out[n]
    # The class named after the header takes the opening comment, after
    # the last line so that no line moves.
    if (ownClass != "" && openingDone) print "/** @class " ownClass "\n" escaped(opening)
}
