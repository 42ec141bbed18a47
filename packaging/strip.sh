#!/bin/sh
# The package's strip, as Debian strips: the symbol tables, and also the
# compiler's version notes (.comment, .note) that strip alone leaves.
exec strip --remove-section=.comment --remove-section=.note "$@"
