# Doxygen input filter: the public headers document their declarations in
# plain comments written just before them (or after a member, on its line).
# This marks those comments as documentation for Doxygen; the headers stay
# as they are.
# The opening comment names the header: it documents the file.
1s|^/\* \([A-Za-z0-9_]*\.h\) — |/** @file \1\n * |
# A comment on lines of its own documents what follows it.
s|^\([[:space:]]*\)/\*\([^*]\)|\1/**\2|
s|^\([[:space:]]*\)//\([^/]\)|\1///\2|
# A comment after a member or an enumerator documents that member.
s|\([;,]\)\([[:space:]]*\)//\([^/]\)|\1\2///<\3|
s|\([;,]\)\([[:space:]]*\)/\*\([^*]\)|\1\2/**<\3|
