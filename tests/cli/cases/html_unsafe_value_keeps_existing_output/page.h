/* One line of plain text that is not valid C++. */
old header
