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
    ownClass = 0
    for (n = 1; n <= NR; ++n) {
        if (lines[n] ~ ("^(class|struct) ([A-Z_]+ )?" header "( |$)") && lines[n] !~ /;[ \t]*$/ && lines[n - 1] !~ /\*\/[ \t]*$/)
            ownClass = 1
    }
    inBlock = 0
    for (n = 1; n <= NR; ++n) {
        line = lines[n]
        prefix = ""
        if (n == 1 && match(line, /^\/\* [A-Za-z0-9_]+\.h (— )?/)) {
            prefix = ownClass ? "/** @class " header "\n * " : "/** @file " header ".h\n * "
            line = substr(line, RLENGTH + 1)
            inBlock = 1
        }
        out = prefix convert(line)
        # A documenting comment that ends on this line followed by two or
        # more declarations: group them.
        if (out ~ /^[ \t]*(\/\*\*|\/\/\/)/ && !inBlock) docEnds = 1
        else if (out ~ /^[ \t]*(\/\*\*)/) docOpen = 1
        else if (docOpen && !inBlock) { docOpen = 0; docEnds = 1 }
        if (docEnds && isCode(lines[n + 1]) && isCode(lines[n + 2])) {
            last = n + 1
            while (isCode(lines[last + 1])) ++last
            groupStart = n + 1
            groupEnd = last
        }
        docEnds = 0
        # The group closes at the start of the line after it, out of the
        # way of a comment that ends its last line.
        if (n == groupStart) out = "/*@{*/" out
        if (n == groupEnd + 1) out = "/*@}*/" out
        print out
    }
}
