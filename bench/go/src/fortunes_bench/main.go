// Renders the fortunes page (the 13 rows of fortunes.sql and the added row, from memory) into a
// reused buffer with quicktemplate and with html/template, and prints the time of one render of
// each, the median of several runs:
//
//	quicktemplate ns/render N
//	html/template ns/render N
//
// With -print NAME it prints the page that NAME renders instead.
package main

import (
	"bytes"
	"flag"
	"fmt"
	"html/template"
	"os"
	"regexp"
	"sort"
	"strconv"
	"strings"
	"testing"

	"fortunes_bench/templates"
)

const htmlTemplateText = `<!DOCTYPE html><html><head><title>Fortunes</title></head><body><table><tr><th>id</th><th>message</th></tr>{{range .}}<tr><td>{{.ID}}</td><td>{{.Message}}</td></tr>{{end}}</table></body></html>`

// readRows reads the rows of the INSERT lines of the SQL file, adds the row of id 0 and sorts them
// by message, byte by byte.
func readRows(path string) ([]templates.Fortune, error) {
	sql, err := os.ReadFile(path)
	if err != nil {
		return nil, err
	}
	insert := regexp.MustCompile(`(?m)^INSERT INTO Fortune \(id, message\) VALUES \((\d+), '((?:[^']|'')*)'\);$`)
	var rows []templates.Fortune
	for _, match := range insert.FindAllStringSubmatch(string(sql), -1) {
		id, _ := strconv.Atoi(match[1])
		rows = append(rows, templates.Fortune{ID: id, Message: strings.ReplaceAll(match[2], "''", "'")})
	}
	rows = append(rows, templates.Fortune{ID: 0, Message: "Additional fortune added at request time."})
	sort.Slice(rows, func(i, j int) bool { return rows[i].Message < rows[j].Message })
	return rows, nil
}

func median(values []float64) float64 {
	sort.Float64s(values)
	return values[len(values)/2]
}

func main() {
	sqlPath := flag.String("fortunes_sql", "fortunes.sql", "the SQL file with the rows")
	print := flag.String("print", "", "quicktemplate or html/template: print the page it renders and stop")
	repetitions := flag.Int("repetitions", 5, "runs of about a second for each renderer; the median is printed")
	flag.Parse()

	rows, err := readRows(*sqlPath)
	if err != nil || len(rows) != 13 {
		fmt.Fprintf(os.Stderr, "fortunes_bench: %s gave %d rows, not 13 (%v)\n", *sqlPath, len(rows), err)
		os.Exit(1)
	}
	page := template.Must(template.New("fortunes").Parse(htmlTemplateText))
	renderers := []struct {
		name   string
		render func(*bytes.Buffer)
	}{
		{"quicktemplate", func(out *bytes.Buffer) { templates.WriteFortunesPage(out, rows) }},
		{"html/template", func(out *bytes.Buffer) {
			if err := page.Execute(out, rows); err != nil {
				panic(err)
			}
		}},
	}

	if *print != "" {
		for _, renderer := range renderers {
			if renderer.name == *print {
				var out bytes.Buffer
				renderer.render(&out)
				os.Stdout.Write(out.Bytes())
				return
			}
		}
		fmt.Fprintf(os.Stderr, "fortunes_bench: no renderer %s\n", *print)
		os.Exit(1)
	}

	for _, renderer := range renderers {
		var times []float64
		for run := 0; run < *repetitions; run++ {
			var out bytes.Buffer
			result := testing.Benchmark(func(b *testing.B) {
				for i := 0; i < b.N; i++ {
					out.Reset()
					renderer.render(&out)
				}
			})
			times = append(times, float64(result.T.Nanoseconds())/float64(result.N))
		}
		fmt.Printf("%s ns/render %.1f\n", renderer.name, median(times))
	}
}
