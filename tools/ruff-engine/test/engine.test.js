'use strict';
// Runs bin/ruff as a program in throw-away projects and checks what ruff's
// command line promises: output shape, exit status, file discovery, and how
// configuration and command-line rule selection combine.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const RUFF = path.join(__dirname, '..', 'bin', 'ruff');

const made = [];
after(() => made.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));

function tempDir() {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'ruff-engine-test-')));
  made.push(dir);
  return dir;
}

function project(files) {
  const root = tempDir();
  for (const [rel, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), content);
  }
  return root;
}

function ruff(root, args) {
  const res = spawnSync(process.execPath, [RUFF, ...args], { cwd: root, encoding: 'utf8' });
  return { status: res.status, stdout: res.stdout, stderr: res.stderr };
}

// "relative/path.py:CODE" for every diagnostic, in output order.
function findings(root, args) {
  const res = ruff(root, [...args, '--output-format', 'json']);
  assert.ok(res.status === 0 || res.status === 1, `exit ${res.status}: ${res.stderr}`);
  return JSON.parse(res.stdout).map((d) => `${path.relative(root, d.filename)}:${d.code}`);
}

const UNUSED_IMPORT = 'import os\n';

test('JSON output has the shape and order of ruff\'s and the exit status says whether anything was found', () => {
  const root = project({
    'b.py': '"""Doc."""\n\nimport os\n',
    'a.py': '"""Doc."""\n\nx = 1\n\n\ndef f(:\n',
    'empty/ok.py': '',
  });
  const res = ruff(root, ['check', '--select', 'F401,E', '--output-format', 'json']);
  assert.equal(res.status, 1, res.stderr);
  assert.ok(res.stdout.startsWith('[\n  {\n    "cell": null,'), 'pretty-printed with two spaces');
  const out = JSON.parse(res.stdout);
  assert.equal(res.stdout, JSON.stringify(out, null, 2) + '\n');

  // Sorted by file, then position; paths absolute.
  const unused = out.pop();
  assert.deepEqual([unused.filename, unused.code], [path.join(root, 'b.py'), 'F401']);
  assert.ok(out.length > 0);
  assert.deepEqual(new Set(out.map((d) => [d.filename, d.code].join(' '))), new Set([path.join(root, 'a.py') + ' invalid-syntax']));
  assert.ok(out.every((d, i) => i === 0 || d.location.row >= out[i - 1].location.row));
  const syntax = out[0];
  for (const d of out) {
    assert.deepEqual(Object.keys(d), ['cell', 'code', 'end_location', 'filename', 'fix', 'location', 'message', 'name', 'noqa_row', 'severity', 'url']);
    assert.deepEqual(Object.keys(d.location), ['column', 'row']);
  }
  assert.equal(syntax.noqa_row, null);
  assert.equal(syntax.name, 'invalid-syntax');
  assert.equal(syntax.url, null);
  assert.equal(syntax.fix, null);
  assert.equal(syntax.location.row, 6);

  // 1-based rows and columns; a deletion edit has empty content.
  assert.deepEqual(unused.location, { column: 8, row: 3 });
  assert.deepEqual(unused.end_location, { column: 10, row: 3 });
  assert.equal(unused.noqa_row, 3);
  assert.equal(unused.message, '`os` imported but unused');
  assert.equal(unused.name, 'unused-import');
  assert.equal(unused.url, 'https://docs.astral.sh/ruff/rules/unused-import');
  assert.deepEqual(Object.keys(unused.fix), ['applicability', 'edits', 'message']);
  assert.deepEqual(unused.fix.edits, [{ content: '', end_location: { column: 1, row: 4 }, location: { column: 1, row: 3 } }]);

  // Nothing found: an empty array and exit 0.
  const clean = ruff(root, ['check', '--select', 'F401', '--exclude', 'a.py,b.py', '--output-format', 'json']);
  assert.deepEqual([clean.status, clean.stdout], [0, '[]\n']);
});

test('columns count characters, not bytes or UTF-16 units', () => {
  const root = project({ 'm.py': 's = "é😀"; import os\n' });
  const [d] = JSON.parse(ruff(root, ['check', '--select', 'F401', '--output-format', 'json']).stdout);
  assert.deepEqual(d.location, { column: 18, row: 1 });
});

test('discovery takes .py and .pyi files and skips ruff\'s default excludes, which --exclude replaces', () => {
  const root = project({
    'app/main.py': UNUSED_IMPORT,
    'app/types.pyi': UNUSED_IMPORT,
    'app/notes.txt': UNUSED_IMPORT,
    'app/script': UNUSED_IMPORT,
    '.venv/lib/python3.11/site-packages/dep/__init__.py': UNUSED_IMPORT,
    'deep/node_modules/x.py': UNUSED_IMPORT,
    'lib/site-packages/y.py': UNUSED_IMPORT,
    '.hidden/z.py': UNUSED_IMPORT,
    'dist/w.py': UNUSED_IMPORT,
  });
  const check = (...args) => findings(root, ['check', '--select', 'F401', ...args]).map((f) => f.split(':')[0]);
  assert.deepEqual(check(), ['.hidden/z.py', 'app/main.py', 'app/types.pyi']);
  // --exclude replaces the defaults: .venv and friends come back.
  assert.deepEqual(check('--exclude', 'app'), [
    '.hidden/z.py',
    '.venv/lib/python3.11/site-packages/dep/__init__.py',
    'deep/node_modules/x.py',
    'dist/w.py',
    'lib/site-packages/y.py',
  ]);
  // --extend-exclude adds: basenames, globs, and paths anchored at the project.
  assert.deepEqual(check('--extend-exclude', '*.pyi', '--extend-exclude=.hidden'), ['app/main.py']);
  assert.deepEqual(check('--extend-exclude', 'app/main.py,.hidden/*'), ['app/types.pyi']);
  assert.deepEqual(check('--extend-exclude', 'main.py', '--extend-exclude', 'z.py'), ['app/types.pyi']);
  assert.deepEqual(check('--extend-exclude', 'main'), ['.hidden/z.py', 'app/main.py', 'app/types.pyi']);
});

test('inside a git work tree, files git ignores are skipped', (t) => {
  const root = project({
    '.gitignore': 'generated/\n*_pb2.py\n',
    'generated/api.py': UNUSED_IMPORT,
    'src/api_pb2.py': UNUSED_IMPORT,
    'src/api.py': UNUSED_IMPORT,
  });
  if (spawnSync('git', ['init', '-q'], { cwd: root }).status !== 0) return t.skip('git is not available');
  assert.deepEqual(findings(root, ['check', '--select', 'F401']), ['src/api.py:F401']);
});

test('[tool.ruff] in pyproject.toml selects rules, in both spellings, and the command line overrides it as ruff does', () => {
  const source = {
    'm.py': 'import os\n\nx = "' + 'a '.repeat(50) + '"\nprint(x)\n',
  };
  const dotted = project({ ...source, 'pyproject.toml': '[project]\nname = "m"\n\n[tool.ruff]\nline-length = 100\nlint.select = ["E", "F"]\nlint.ignore = ["F401"]\nlint.extend-select = ["T201"]\n' });
  const table = project({ ...source, 'pyproject.toml': '[tool.ruff]\nline-length = 100\n\n[tool.ruff.lint]\nselect = ["E", "F"]\nignore = ["F401"]\nextend-select = ["T201"]\n' });
  for (const root of [dotted, table]) {
    // Config: E, F and T201 without F401; line-length 100 keeps the
    // 106-character line an E501.
    assert.deepEqual(findings(root, ['check']), ['m.py:E501', 'm.py:T201']);
    // A command-line --select replaces the config's whole selection.
    assert.deepEqual(findings(root, ['check', '--select', 'F']), ['m.py:F401']);
    // --ignore alone removes from the config's selection.
    assert.deepEqual(findings(root, ['check', '--ignore', 'E501']), ['m.py:T201']);
  }

  // Within one selection the more specific selector wins, and at equal
  // specificity ignore beats select.
  const root = project(source);
  assert.deepEqual(findings(root, ['check', '--select', 'E501,F', '--ignore', 'E']), ['m.py:F401', 'm.py:E501']);
  assert.deepEqual(findings(root, ['check', '--select', 'E,F', '--ignore', 'E5']), ['m.py:F401']);
  assert.deepEqual(findings(root, ['check', '--select', 'F401', '--ignore', 'F401']), []);
  // Without config, ruff's default rules apply: F401 is one, E501 is not.
  assert.deepEqual(findings(root, ['check']), ['m.py:F401']);

  // A command-line --ignore without --select removes a rule even when the
  // config selected it more specifically.
  const specific = project({ ...source, 'pyproject.toml': '[tool.ruff.lint]\nselect = ["E501", "F401"]\n' });
  assert.deepEqual(findings(specific, ['check', '--ignore', 'E']), ['m.py:F401']);
});

test('configured excludes and per-file ignores follow ruff\'s path matching', () => {
  const root = project({
    'pyproject.toml': [
      '[tool.ruff]',
      'extend-exclude = ["migrations"]',
      '[tool.ruff.lint]',
      'select = ["F401", "T201"]',
      'per-file-ignores = { "tests/*" = ["T20"], "!src/**" = ["F401"] }',
    ].join('\n'),
    'migrations/0001.py': UNUSED_IMPORT,
    'src/app.py': 'import os\nprint(1)\n',
    'tests/test_app.py': 'import os\nprint(1)\n',
  });
  assert.deepEqual(findings(root, ['check']), ['src/app.py:F401', 'src/app.py:T201']);
  // --exclude on the command line replaces `exclude`, not `extend-exclude`.
  assert.deepEqual(findings(root, ['check', '--exclude', 'tests']), ['src/app.py:F401', 'src/app.py:T201']);
  const plain = ruff(root, ['check']);
  assert.equal(plain.status, 1);
  assert.match(plain.stdout, /^src\/app\.py:1:8: F401 \[\*\] `os` imported but unused$/m);
  assert.match(plain.stdout, /^Found 2 errors\.$/m);
});

test('what it does not understand is a usage error: exit 2, a message on stderr, nothing on stdout', () => {
  const root = project({ 'm.py': UNUSED_IMPORT });
  const bad = tempDir();
  fs.writeFileSync(path.join(bad, 'pyproject.toml'), '[tool.ruff.lint]\nselect = ["NOPE1"]\n');
  const broken = tempDir();
  fs.writeFileSync(path.join(broken, 'pyproject.toml'), '[tool.ruff\n');
  const cases = [
    [root, ['check', '--frobnicate'], /unexpected argument '--frobnicate'/],
    [root, ['check', '--select'], /a value is required for '--select'/],
    [root, ['check', '--select', 'XYZ9'], /XYZ9/],
    [root, ['check', '--ignore', 'XYZ9'], /XYZ9/],
    [root, ['check', '--output-format', 'sarif'], /sarif/],
    [root, ['check', '--fix'], /--fix/],
    [root, ['check', 'src'], /src/],
    [root, ['format'], /format/],
    [root, [], /Usage/],
    [bad, ['check'], /NOPE1/],
    [broken, ['check'], /pyproject\.toml/],
  ];
  for (const [cwd, args, message] of cases) {
    const res = ruff(cwd, args);
    assert.equal(res.status, 2, `${args.join(' ')}: ${res.stderr}`);
    assert.match(res.stderr, message, args.join(' '));
    assert.equal(res.stdout, '', args.join(' '));
  }
});

test('in preview mode rules keep their codes and syntax errors have none, as in ruff\'s JSON', () => {
  const source = {
    'a.py': 'import os, sys\n',
    'b.py': 'x = (\n',
  };
  // Which pyproject.toml turns preview on: `lint.preview` wins over `preview`,
  // and output-prefer-rule-codes changes nothing in the JSON output.
  const cases = [
    ['', false],
    ['[tool.ruff]\npreview = true\n', true],
    ['[tool.ruff.lint]\npreview = true\n', true],
    ['[tool.ruff]\nlint.preview = true\noutput-prefer-rule-codes = false\n', true],
    ['[tool.ruff]\npreview = true\n[tool.ruff.lint]\npreview = false\n', false],
  ];
  const url = (name) => `https://docs.astral.sh/ruff/rules/${name}`;
  for (const [pyproject, preview] of cases) {
    const root = project({ ...source, 'pyproject.toml': pyproject });
    const res = ruff(root, ['check', '--select', 'E401,F401', '--output-format', 'json']);
    const got = JSON.parse(res.stdout).map((d) => [path.basename(d.filename), d.code, d.name, d.url]);
    assert.deepEqual(got, [
      ['a.py', 'E401', 'multiple-imports-on-one-line', url('multiple-imports-on-one-line')],
      ['a.py', 'F401', 'unused-import', url('unused-import')],
      ['a.py', 'F401', 'unused-import', url('unused-import')],
      ['b.py', preview ? null : 'invalid-syntax', 'invalid-syntax', null],
    ], pyproject);
    assert.match(ruff(root, ['check', '--select', 'E401,F401']).stdout, /^b\.py:2:1: invalid-syntax /m, pyproject);
  }
});

test('a file that is not UTF-8 is an E902 diagnostic when E902 is selected, else a warning', () => {
  const files = { 'ok.py': '"""Doc."""\n', 'sub/latin.py': Buffer.from('x = "\xff"\n', 'latin1') };
  const cases = [
    ['', ['--select', 'ALL', '--ignore', 'COM812', '--ignore', 'D203', '--ignore', 'D212'], true],
    ['', [], true], // ruff's default rules include E9
    ['', ['--select', 'ALL', '--ignore', 'E9'], false],
    ['', ['--select', 'F'], false],
    ['[tool.ruff.lint]\nselect = ["F"]\nexternal = ["E9"]\n', [], false],
    // Per-file ignores do not apply to it; a command-line --ignore does.
    ['[tool.ruff.lint]\nselect = ["E902"]\nper-file-ignores = { "sub/*" = ["E902"] }\n', [], true],
    ['[tool.ruff.lint]\nselect = ["E902"]\n', ['--ignore', 'E'], false],
    // In preview mode its code stays E902, and its name `io-error` selects it.
    ['[tool.ruff]\npreview = true\n', ['--select', 'io-error'], true],
    ['[tool.ruff]\npreview = true\n', ['--select', 'ALL', '--ignore', 'io-error'], false],
  ];
  for (const [pyproject, args, reported] of cases) {
    const root = project({ ...files, 'pyproject.toml': pyproject });
    const label = `${pyproject} ${args.join(' ')}`;
    const res = ruff(root, ['check', ...args, '--output-format', 'json']);
    const records = JSON.parse(res.stdout).filter((d) => d.filename.endsWith('latin.py'));
    if (reported) {
      assert.deepEqual(records, [{
        cell: null,
        code: 'E902',
        end_location: { column: 1, row: 1 },
        filename: path.join(root, 'sub', 'latin.py'),
        fix: null,
        location: { column: 1, row: 1 },
        message: 'stream did not contain valid UTF-8',
        name: 'io-error',
        noqa_row: null,
        severity: 'error',
        url: 'https://docs.astral.sh/ruff/rules/io-error',
      }], label);
      assert.equal(res.status, 1, label);
      assert.equal(res.stderr, '', label);
    } else {
      assert.deepEqual(records, [], label);
      assert.equal(res.stderr, 'warning: Failed to lint sub/latin.py: stream did not contain valid UTF-8\n', label);
    }
  }
});
