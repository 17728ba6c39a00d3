// Lines that the tool accepts and lines that it refuses, each in the place of
// a template where it belongs: `body` is a member function body, `top` a
// place where no class is open, `class` the inside of a class. In each place
// the null stands for the line.
export const places = {
  body: ['% namespace n {', '$class c', '% void f() {', null, '% }', '$endclass', '% }'],
  top: ['% namespace n {', null, '% }'],
  class: ['% namespace n {', '$class c', null, '$endclass', '% }'],
};

export const accepted = {
  body: [
    'plain text',
    '  indented text with a % and a | and { braces }',
    'Item ${a} $raw{b} $call{c()} $$ $% end',
    '${}$raw{}$call{}',
    'nested ${f({1, {2}})} done',
    'cut ${label("}")} short',
    'an extra } after ${x}}',
    '$$$$ and $$| and $$%',
    'no command: $${x}',
    '$|  starts with the trim mark',
    '  \t$|after blanks',
    'ends with the trim mark $|',
    '$|',
    '$|$|',
    '${a}$|',
    'a carriage return at the end\r',
    '${x}\r',
    '\t% int not_text = 0;',
    '\v% a vertical tab is no blank',
    '$endclassy, and the rest',
  ],
  top: [
    '$class a',
    '$class a : b',
    '$class a :b',
    '$class\ta\t:\tb\t',
    '  $class ns::a : ns::b',
    '$classes',
    '$classa:',
    '$class a\r',
  ],
  class: ['$member a b', '$membera b', '\t$member ns::a\tb\t', '$member a b\r', '$member a::b ::c'],
};

export const refused = {
  body: [
    '$',
    'text $',
    '$$$',
    'price $5',
    'an $unknown command',
    '$raw {x}',
    'a $ {x} with a blank',
    'the end $raw',
    'the end $ra',
    '$RAW{x}',
    '$Call{x}',
    'a $| b',
    '$| $|x',
    '$|  $|  ',
    'trim then CR $|\r',
    '${x',
    'open ${',
    '$raw{',
    '$call{f({)}',
    '${a{b}',
  ],
  top: ['$class', '$class   ', '$class a b', '$class a :', '$class a : \t', '$class a : b c', '$class a: b', '$class a \r'],
  class: ['$member', '$member   ', '$member a', '$memberab  ', '$member a b c', '$member a b \r'],
};
