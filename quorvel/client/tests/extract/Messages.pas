unit Messages;

interface

resourcestring
  // section comment
  STR_One = 'One'; // the first
  STR_Split = 'Part one, ' +
    'part two, ' // middle
    + 'part three';

  STR_Quote = 'It''s; here';
  = 'no name'

implementation
end.
